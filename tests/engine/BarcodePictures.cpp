// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/engine/BarcodePictures.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace qv::test {

namespace {

// Makes bar-code pictures by running command-line generators and loading the PNG they write.
// makeQrCode() and makeZintCode() choose the arguments; runGenerator() finds the tool, adds the
// output file, waits and converts the result. A failed step gives a null picture and, where the
// caller passed error, a reason starting with the program's name.
QImage runGenerator(const QString& program, const QStringList& argumentsBeforeOutput, const QString& tail,
                    QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = program + u": " + why;
        return QImage();
    };
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return fail(QStringLiteral("not installed (run scripts/setup-deps)"));
    // The folder is deleted with its contents on return, so the picture is loaded into memory
    // before that.
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString file = dir.filePath(QStringLiteral("code.png"));
    QProcess process;
    QStringList arguments = argumentsBeforeOutput;
    arguments << QStringLiteral("-o") << file;
    // qrencode takes its text as a last bare argument; zint gets its data through "-d" and leaves
    // the tail empty.
    if (!tail.isEmpty())
        arguments << tail;
    process.start(path, arguments);
    // A tool that cannot start, runs past 30 seconds, crashes or exits with a non-zero code counts
    // as failed.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(QString::fromLocal8Bit(process.readAllStandardError()));
    QImage picture(file);
    if (picture.isNull())
        return fail(QStringLiteral("wrote no readable PNG"));
    return picture.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QImage makeQrCode(const QString& text, int moduleSize, QString* error)
{
    return runGenerator(QStringLiteral("qrencode"),
                        {QStringLiteral("-s"), QString::number(moduleSize), QStringLiteral("-m"),
                         QStringLiteral("4"), QStringLiteral("-t"), QStringLiteral("PNG")},
                        text, error);
}

QImage makeZintCode(int type, const QString& data, QString* error)
{
    return runGenerator(QStringLiteral("zint"),
                        {QStringLiteral("-b"), QString::number(type), QStringLiteral("--notext"),
                         QStringLiteral("--scale=2"), QStringLiteral("-d"), data},
                        {}, error);
}

QImage composeOnWhite(int width, int height, const QList<QPair<QPoint, QImage>>& pictures)
{
    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // Drawn in list order, so a later picture covers an earlier one where they overlap.
    for (const auto& [point, picture] : pictures)
        painter.drawImage(point, picture);
    return canvas;
}

} // namespace qv::test
