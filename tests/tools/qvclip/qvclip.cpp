// SPDX-License-Identifier: GPL-3.0-or-later
// Another X client on the clipboard, for tests: it reads or offers data under a named target.
//   qvclip get TARGET OUT    writes the clipboard's data under TARGET to OUT; exit 1 when there is none
//   qvclip set TARGET FILE   offers FILE's bytes under TARGET, prints "owned" and serves requests until
//                            another client takes the clipboard (or the process is ended)
#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>
#include <QTextStream>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 || (args[1] != QLatin1String("get") && args[1] != QLatin1String("set"))) {
        QTextStream(stderr) << "usage: qvclip get|set TARGET FILE\n";
        return 1;
    }
    const QString target = args[2];
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (args[1] == QLatin1String("get")) {
        const QMimeData* data = clipboard->mimeData();
        const QByteArray bytes = data ? data->data(target) : QByteArray();
        if (bytes.isEmpty())
            return 1;
        QSaveFile out(args[3]);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            return 1;
        return 0;
    }
    QFile in(args[3]);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    auto* data = new QMimeData;
    data->setData(target, in.readAll());
    clipboard->setMimeData(data);
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
        if (!clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    QTextStream(stdout) << "owned\n" << Qt::flush;
    return app.exec();
}
