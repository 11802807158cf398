// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting a capture of the screen into the parts its windows show, for reading one by one.
#include "engine/ocr/OcrScreenPieces.h"

#include <QPainter>
#include <QTest>

using namespace qv;
using platform::WindowEntry;

Q_DECLARE_METATYPE(std::vector<WindowEntry>)

namespace {

struct Piece {
    QRect area;          ///< capture pixels
    QList<QRect> filled; ///< parts painted over, piece pixels
};

WindowEntry window(const QRect& boundsPt)
{
    WindowEntry entry;
    entry.bounds = boundsPt;
    return entry;
}

/// A capture of rectPt at `scale` of a black desktop with the windows drawn back to front, each in a grey of
/// its own with dark marks at two corners (so no window is of one colour).
QImage desktop(const QRect& rectPt, double scale, const std::vector<WindowEntry>& frontToBack)
{
    QImage picture((QSizeF(rectPt.size()) * scale).toSize(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (size_t i = frontToBack.size(); i-- > 0;) {
        const QRect r = QRectF(QPointF(frontToBack[i].bounds.topLeft() - rectPt.topLeft()) * scale,
                               QSizeF(frontToBack[i].bounds.size()) * scale).toAlignedRect();
        painter.fillRect(r, QColor(200 + int(i) * 20, 200 + int(i) * 20, 200 + int(i) * 20));
        painter.fillRect(QRect(r.topLeft() + QPoint(4, 4), QSize(6, 3)), Qt::darkBlue);
        painter.fillRect(QRect(r.bottomRight() - QPoint(10, 5), QSize(6, 3)), Qt::darkBlue);
    }
    return picture;
}

} // namespace

Q_DECLARE_METATYPE(QList<Piece>)

class TestOcrScreenPieces : public QObject
{
    Q_OBJECT

private slots:
    void pieces_data();
    void pieces();
};

void TestOcrScreenPieces::pieces_data()
{
    QTest::addColumn<QRect>("rectPt");
    QTest::addColumn<double>("scale");
    QTest::addColumn<std::vector<WindowEntry>>("windows");
    QTest::addColumn<QList<Piece>>("expected");

    const QRect screen(0, 0, 400, 300);
    QTest::newRow("two windows apart on a black desktop: each window, the bare desktop left out")
        << screen << 1.0 << std::vector{window({220, 20, 150, 80}), window({20, 150, 120, 100})}
        << QList<Piece>{{{220, 20, 150, 80}, {}}, {{20, 150, 120, 100}, {}}};
    QTest::newRow("overlapping: the back window with the front one's part painted over")
        << screen << 1.0 << std::vector{window({100, 80, 150, 100}), window({20, 20, 150, 100})}
        << QList<Piece>{{{20, 20, 150, 100}, {{80, 60, 70, 40}}}, {{100, 80, 150, 100}, {}}};
    QTest::newRow("a window hidden behind another shows nothing")
        << screen << 1.0 << std::vector{window({20, 20, 200, 200}), window({40, 40, 50, 50})}
        << QList<Piece>{{{20, 20, 200, 200}, {}}};
    QTest::newRow("a window reaching out of the area is cut to it; the area in global points")
        << QRect(100, 100, 200, 100) << 1.0 << std::vector{window({0, 0, 150, 150}), window({250, 120, 40, 40})}
        << QList<Piece>{{{0, 0, 50, 50}, {}}, {{150, 20, 40, 40}, {}}};
    QTest::newRow("twice as many pixels as points")
        << screen << 2.0 << std::vector{window({200, 10, 100, 50}), window({10, 100, 100, 50})}
        << QList<Piece>{{{400, 20, 200, 100}, {}}, {{20, 200, 200, 100}, {}}};
    QTest::newRow("an area inside one window is read as it is")
        << QRect(30, 30, 50, 50) << 1.0 << std::vector{window({20, 20, 150, 100})} << QList<Piece>{};
    QTest::newRow("no windows: read as it is") << screen << 1.0 << std::vector<WindowEntry>{} << QList<Piece>{};
}

void TestOcrScreenPieces::pieces()
{
    QFETCH(QRect, rectPt);
    QFETCH(double, scale);
    QFETCH(std::vector<WindowEntry>, windows);
    QFETCH(QList<Piece>, expected);
    const QImage capture = desktop(rectPt, scale, windows);
    const QList<TOcrPiece> pieces = OcrPiecesOfScreen(capture, rectPt, scale, windows);
    QCOMPARE(pieces.size(), expected.size());
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QRect area = expected[i].area;
        QCOMPARE(QRect(pieces[i].offset, pieces[i].image.size()), area);
        // The piece shows the capture, but for the parts painted over in its own most common colour (that
        // of its top right corner here).
        QImage want = capture.copy(area);
        const QRgb own = want.pixel(want.width() - 1, 0);
        QPainter painter(&want);
        for (const QRect& r : expected[i].filled)
            painter.fillRect(r, QColor::fromRgb(own));
        painter.end();
        QCOMPARE(pieces[i].image.convertToFormat(QImage::Format_RGB32), want);
    }
}

QTEST_GUILESS_MAIN(TestOcrScreenPieces)
#include "TestOcrScreenPieces.moc"
