// Qt's own texts follow the programs' language: Korean buttons and file-dialog texts from
// Debian's catalogues, English again after a switch back, and English (never the previous
// language) for a language Qt has no catalogue for.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "common/qt/QtTranslations.h"

using talvo::qt::InstallQtTranslations;

namespace {

bool HasHangul(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) return true;
    return false;
}

// The texts a question box shows on its Yes and No buttons.
QStringList QuestionButtonTexts() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Yes | QMessageBox::No);
    return {box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text()};
}

}  // namespace

class QtTranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { InstallQtTranslations("English"); }

    void koreanGivesQuestionBoxesKoreanButtons() {
        QVERIFY(InstallQtTranslations("Korean"));
        QStringList texts = QuestionButtonTexts();
        QVERIFY2(HasHangul(texts[0]) && HasHangul(texts[1]), qPrintable(texts.join('|')));
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QVERIFY2(HasHangul(buttons.button(QDialogButtonBox::Cancel)->text()),
                 qPrintable(buttons.button(QDialogButtonBox::Cancel)->text()));
    }

    void koreanReachesTheFileDialog() {
        QVERIFY(InstallQtTranslations("Korean"));
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        QVERIFY(label != nullptr);
        QVERIFY2(HasHangul(label->text()), qPrintable(label->text()));
    }

    void theNameIsMatchedIgnoringCaseAndSpaces() {
        QVERIFY(InstallQtTranslations(" korean "));
        QVERIFY(HasHangul(QuestionButtonTexts()[0]));
    }

    void switchingBackToEnglishRemovesTheKoreanTexts() {
        QVERIFY(InstallQtTranslations("Korean"));
        QVERIFY(InstallQtTranslations("Korean"));  // installed again, not stacked
        QVERIFY(InstallQtTranslations("English"));
        QCOMPARE(QuestionButtonTexts(), (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
    }

    void aLanguageWithoutACatalogueFallsBackToEnglish() {
        QVERIFY(InstallQtTranslations("Korean"));
        QVERIFY(!InstallQtTranslations("Klingon"));
        QCOMPARE(QuestionButtonTexts()[0], QStringLiteral("&Yes"));
        QVERIFY(!InstallQtTranslations(""));
        QCOMPARE(QuestionButtonTexts()[0], QStringLiteral("&Yes"));
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "QtTranslationsTest.moc"
