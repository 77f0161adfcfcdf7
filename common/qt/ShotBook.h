#pragma once
// Pictures of every window for reviewers: each program keeps a book of named shots; the
// book renders each shot in each language (its own texts and Qt's) to
// "<program>-<window>-<language>.png".
// To add a window, add one entry where the program fills its book:
//     book.add("options", [] { return ShotResult{std::make_unique<COptionsDlg>()}; });
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvo::qt {

struct ShotResult {
    std::unique_ptr<QObject> owner;  // deleted after the picture
    QWidget* target = nullptr;       // what to photograph; the owner (a widget) when null
    QSize size;                      // resize the target first when valid
};

class CShotBook {
public:
    using MakeShot = std::function<ShotResult()>;
    // languageSetter makes a language current ("Korean", "English").
    CShotBook(std::string program, std::function<void(const std::string& language)> languageSetter);

    void add(const std::string& window, MakeShot make);
    const std::vector<std::string>& windows() const { return m_names; }

    // Renders every shot in every language into folder; returns the files written (failures
    // are printed to standard error).
    QStringList renderAll(const QString& folder, const std::vector<std::string>& languages = {"Korean", "English"});

private:
    std::string m_program;
    std::function<void(const std::string&)> m_setLanguage;
    std::vector<std::string> m_names;
    std::vector<MakeShot> m_makers;
};

// Lets pending layout and paint events run so that a shown widget is drawn completely.
void SettleWidgets();

}  // namespace talvo::qt
