#pragma once
// The program's own icon, drawn for this project.
#include <QIcon>
#include <QPixmap>

namespace talvo::ui {

QPixmap DrawAppIcon(int size);
QIcon AppIcon();

}  // namespace talvo::ui
