/*
 * Turns a look id into application-wide appearance. The look's colour entry names a widget style,
 * which is created by name. It also supplies the colours for the application palette, and its
 * docking mode sets the main window's dock options. The style is replaced only when the current
 * one's name differs, ignoring case. The palette is set on every call, and the dock options only
 * when a frame is given.
 */
#include "manager/ui/LookStyles.h"

#include <QApplication>
#include <QMainWindow>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "manager/frame/AppLook.h"

namespace talvo::ui {

namespace {

// Takes a 0xRRGGBB value and forces the alpha to fully opaque.
QColor Rgb(unsigned value) { return QColor(QRgb(0xff000000u | value)); }

QPalette PaletteOf(const frame::LookColours& c) {
    // Bevels, frames and shadows are worked out from the button and window colours, so a dark
    // look has dark edges too.
    QPalette p(Rgb(c.button), Rgb(c.window));
    p.setColor(QPalette::Window, Rgb(c.window));
    p.setColor(QPalette::WindowText, Rgb(c.windowText));
    p.setColor(QPalette::Base, Rgb(c.base));
    p.setColor(QPalette::AlternateBase, Rgb(c.alternateBase));
    p.setColor(QPalette::Text, Rgb(c.text));
    p.setColor(QPalette::Button, Rgb(c.button));
    p.setColor(QPalette::ButtonText, Rgb(c.buttonText));
    p.setColor(QPalette::Highlight, Rgb(c.highlight));
    p.setColor(QPalette::HighlightedText, Rgb(c.highlightedText));
    p.setColor(QPalette::ToolTipBase, Rgb(c.base));
    p.setColor(QPalette::ToolTipText, Rgb(c.text));
    p.setColor(QPalette::Link, Rgb(c.link));
    p.setColor(QPalette::LinkVisited, Rgb(c.link));
    // BrightText takes the highlight colour.
    p.setColor(QPalette::BrightText, Rgb(c.highlight));
    QColor placeholder = Rgb(c.text);
    // The placeholder is the text colour at alpha 160 of 255, so it reads fainter than typed text.
    placeholder.setAlpha(160);
    p.setColor(QPalette::PlaceholderText, placeholder);
    QColor disabled = Rgb(c.windowText);
    // Disabled text in windows, edits and buttons is the window-text colour at alpha 110 of 255.
    disabled.setAlpha(110);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

}  // namespace

void ApplyLook(int lookId, QMainWindow* frame) {
    const frame::LookColours& colours = frame::LookColoursOf(lookId);
    const QString styleName = QString::fromLatin1(colours.style);
    if (!QApplication::style() || QApplication::style()->name().compare(styleName, Qt::CaseInsensitive) != 0) {
        // If the factory knows no style by that name, the current style stays.
        if (QStyle* style = QStyleFactory::create(styleName)) QApplication::setStyle(style);
    }
    QApplication::setPalette(PaletteOf(colours));
    if (frame) {
        // Tabbed docking holds in every look; the MarkerGuided mode adds animated and nested
        // docks.
        QMainWindow::DockOptions options = QMainWindow::AllowTabbedDocks;
        if (frame::DockingOf(lookId) == frame::DockingMode::MarkerGuided)
            options |= QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks;
        frame->setDockOptions(options);
    }
}

}  // namespace talvo::ui
