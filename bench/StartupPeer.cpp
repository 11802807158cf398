// SPDX-License-Identifier: GPL-3.0-or-later
// The peer of the start-up benchmark: the plainest window a Qt program shows, a QMainWindow holding one
// QTableView, started and shown the way Quorvel's window is.
#include <QApplication>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTableView>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    QStandardItemModel model(0, 4);
    auto* view = new QTableView(&window);
    view->setModel(&model);
    window.setCentralWidget(view);
    window.resize(860, 680);
    window.show();
    return QApplication::exec();
}
