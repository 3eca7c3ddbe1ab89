// SPDX-License-Identifier: GPL-3.0-or-later
// The floor: a minimal Qt program that shows one empty window and ends once it is painted.
#include "first_paint.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv)
{
    benchStage("main");
    QApplication app(argc, argv);
    QWidget w;
    w.setObjectName(QStringLiteral("floor"));
    w.resize(434, 265);
    // "--label": the same window with one line of text, which loads the font system.
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0)
        (new QLabel(QStringLiteral("Zarn-Start"), &w))->move(8, 8);
    ExitAfterFirstPaint done(&w);
    w.show();
    return app.exec();
}
