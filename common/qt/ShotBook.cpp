/*
 * Renders each registered window in each requested language to a PNG file. For every language and
 * every shot it makes the program's texts and Qt's texts current, calls the shot's maker, then
 * sizes and shows the widget. It lets pending events run, grabs the widget and saves the picture.
 * add keeps names and makers in two parallel vectors that renderAll walks by the same index. File
 * names are program-window-language with the language lowercased, so "Korean" gives
 * "...-korean.png".
 */
#include "common/qt/ShotBook.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>

#include "common/qt/QtTranslations.h"

namespace talvo::qt {

CShotBook::CShotBook(std::string program, std::function<void(const std::string&)> languageSetter)
    : m_program(std::move(program)), m_setLanguage(std::move(languageSetter)) {}

// Both vectors grow together, so index i names maker i. A duplicate name is kept, and its later
// shot overwrites the earlier file.
void CShotBook::add(const std::string& window, MakeShot make) {
    m_names.push_back(window);
    m_makers.push_back(std::move(make));
}

void SettleWidgets() {
    // Each call processes events for at most 50 ms, so settling takes at most about a quarter of a
    // second.
    for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

QStringList CShotBook::renderAll(const QString& folder, const std::vector<std::string>& languages) {
    QStringList written;
    QDir().mkpath(folder);
    for (const std::string& language : languages) {
        const QString tag = QString::fromStdString(language).toLower();
        for (size_t i = 0; i < m_makers.size(); ++i) {
            // Set again for each shot: a shot may leave the language source changed.
            if (m_setLanguage) m_setLanguage(language);
            // Qt's own texts (standard buttons) in the same language.
            InstallQtTranslations(language);
            // The result lives only for this iteration, so its owner is deleted after the picture,
            // or at once when nothing is shown.
            ShotResult shot = m_makers[i]();
            // A null target falls back to the owner when that is a widget. When neither gives a
            // widget, the shot is reported and skipped.
            QWidget* target = shot.target ? shot.target : qobject_cast<QWidget*>(shot.owner.get());
            const QString file = QDir(folder).filePath(QString::fromStdString(m_program + "-" + m_names[i] + "-") +
                                                       tag + QStringLiteral(".png"));
            if (!target) {
                std::fprintf(stderr, "shots: %s made nothing\n", qPrintable(file));
                continue;
            }
            if (shot.size.isValid()) target->resize(shot.size);
            if (!target->isVisible()) target->show();
            SettleWidgets();
            // A failed save is printed but does not stop the remaining shots or languages.
            if (target->grab().save(file))
                written << file;
            else
                std::fprintf(stderr, "shots: cannot write %s\n", qPrintable(file));
            target->hide();
        }
    }
    return written;
}

}  // namespace talvo::qt
