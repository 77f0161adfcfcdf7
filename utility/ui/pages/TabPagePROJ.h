#pragma once
// The projector page with its two sub-pages in one place: RS-232 control (line settings,
// eight commands with test buttons, protocol files) and LAN control by PJLink. The decisions
// are CProjectorForm's; these classes show its state and forward input.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "utility/config/ProjectorForm.h"

class QComboBox;
class QLineEdit;
namespace Ui {
class TabPagePROJ;
class SubPROJ1;
class SubPROJ2;
} // namespace Ui

namespace talvo {

// RS-232 control.
class CSubPROJ1 : public QWidget {
    Q_OBJECT
public:
    CSubPROJ1(CProjectorForm& form, QWidget* parent = nullptr);
    ~CSubPROJ1() override;
    void ShowState();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadLine();
    void ReadRow(int row);
    void ShowRow(int row);

    std::unique_ptr<Ui::SubPROJ1> m_ui;
    CProjectorForm& m_form;
    std::array<QLineEdit*, 8> m_texts{};
    std::array<QComboBox*, 8> m_counts{};
    std::array<QComboBox*, 8> m_intervals{};
    bool m_filling = false;
};

// LAN control by PJLink.
class CSubPROJ2 : public QWidget {
    Q_OBJECT
public:
    CSubPROJ2(CProjectorForm& form, QWidget* parent = nullptr);
    ~CSubPROJ2() override;
    void ShowState();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::SubPROJ2> m_ui;
    CProjectorForm& m_form;
    std::array<QLineEdit*, 4> m_inputs{};
    bool m_filling = false;
};

class CTabPagePROJ : public QWidget {
    Q_OBJECT
public:
    // Chooses the protocol file to open or save; an empty path cancels. Tests replace it.
    using FileChooser = std::function<QString(QWidget* parent, bool save)>;

    explicit CTabPagePROJ(CDunvelProc& session, QWidget* parent = nullptr);
    ~CTabPagePROJ() override;

    void ShowRecord();
    void ApplyLanguage();
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    CProjectorForm& Form() { return m_form; }
    CSubPROJ1* RsPage() const { return m_rs; }
    CSubPROJ2* LanPage() const { return m_lan; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowState();
    void ShowSubPage();
    void OnImport();
    void OnExport();

    std::unique_ptr<Ui::TabPagePROJ> m_ui;
    CProjectorForm m_form;
    CSubPROJ1* m_rs = nullptr;
    CSubPROJ2* m_lan = nullptr;
    FileChooser m_chooser;
    bool m_filling = false;
};

// The platform's file dialog for protocol files (filter from IDS_FILTER_PROJ232).
QString ChooseProtocolFile(QWidget* parent, bool save);

} // namespace talvo
