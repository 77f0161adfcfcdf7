#include "common/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace talvo::qt {

namespace {

// The language whose English name (as QLocale spells it) is the name, ignoring case.
QLocale::Language LanguageNamed(const QString& name) {
    for (int code = QLocale::AnyLanguage + 1; code <= QLocale::LastLanguage; ++code) {
        auto language = static_cast<QLocale::Language>(code);
        if (QLocale::languageToString(language).compare(name, Qt::CaseInsensitive) == 0) return language;
    }
    return QLocale::AnyLanguage;
}

// The translator installed last; it belongs to the application, so it goes with it.
QPointer<QTranslator> g_installed;

}  // namespace

bool InstallQtTranslations(const std::string& languageName) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return false;
    if (g_installed) {
        QCoreApplication::removeTranslator(g_installed);
        delete g_installed;
    }
    QLocale::Language language = LanguageNamed(QString::fromStdString(languageName).trimmed());
    if (language == QLocale::English) return true;
    if (language == QLocale::AnyLanguage) return false;
    auto* translator = new QTranslator(app);
    // "qt_<code>" is the catalogue that pulls in the base, widgets and multimedia texts.
    if (!translator->load(QLocale(language), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    g_installed = translator;
    return true;
}

}  // namespace talvo::qt
