// SPDX-License-Identifier: GPL-3.0-or-later
// The editors' group box paints the pixels QGroupBox paints, the first time and after a change of the box
// that a frame kept from before must not hide.
#include "dialogs/CachedFrameGroupBox.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

using namespace qv;

namespace {

/// A window holding one group box with a caption inside and, when asked, a text field (an opaque child: the
/// box is then painted around it, in more than one rectangle).
struct BoxWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QGroupBox* box = nullptr;

    BoxWindow(QGroupBox* made, bool withField)
        : box(made)
    {
        auto* outer = new QVBoxLayout(window.get());
        outer->addWidget(box);
        auto* inner = new QVBoxLayout(box);
        inner->addWidget(new QLabel(QStringLiteral("Search for:")));
        if (withField) {
            auto* field = new QTextEdit;
            // No caret: the window shown last is active and would blink one in its own field only.
            field->setFocusPolicy(Qt::NoFocus);
            inner->addWidget(field);
        }
        window->resize(360, withField ? 330 : 120);
    }
};

QImage painted(QWidget& widget, qreal ratio)
{
    QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

void apply(QGroupBox& box, const QString& change)
{
    if (change == u"resized") {
        box.window()->resize(box.window()->width() + 40, box.window()->height() + 25);
    } else if (change == u"disabled") {
        box.setEnabled(false);
    } else if (change == u"dark palette") {
        QPalette palette = box.palette();
        palette.setColor(QPalette::Window, QColor(40, 40, 40));
        palette.setColor(QPalette::WindowText, Qt::white);
        box.setPalette(palette);
    } else if (change == u"retitled") {
        box.setTitle(QStringLiteral("Found and where to go from there"));
    } else if (change == u"unchecked") {
        box.setChecked(false);
    } else if (change == u"larger font") {
        QFont font = box.font();
        font.setPointSizeF(font.pointSizeF() * 1.5);
        box.setFont(font);
    } else if (change == u"right to left") {
        box.setLayoutDirection(Qt::RightToLeft);
    }
}

} // namespace

class TestCachedFrameGroupBox : public QObject
{
    Q_OBJECT

private slots:
    void paintsAsQGroupBox_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("withField");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("change");
        const QString title = QStringLiteral("What and where");
        QTest::newRow("titled") << title << false << false << false << 1.0 << "resized";
        QTest::newRow("tall, around a text field") << title << true << false << false << 1.0 << "resized";
        QTest::newRow("untitled") << QString() << false << false << false << 1.0 << "retitled";
        QTest::newRow("disabled") << title << true << false << false << 1.0 << "disabled";
        QTest::newRow("dark palette") << title << false << false << false << 1.0 << "dark palette";
        QTest::newRow("retitled") << title << false << false << false << 1.0 << "retitled";
        QTest::newRow("checkable") << title << false << true << false << 1.0 << "unchecked";
        QTest::newRow("flat") << title << false << false << true << 1.0 << "larger font";
        QTest::newRow("right to left") << title << false << false << false << 1.0 << "right to left";
        QTest::newRow("twice the pixel density") << title << true << false << false << 2.0 << "resized";
    }

    void paintsAsQGroupBox()
    {
        QFETCH(QString, title);
        QFETCH(bool, withField);
        QFETCH(bool, checkable);
        QFETCH(bool, flat);
        QFETCH(qreal, ratio);
        QFETCH(QString, change);
        BoxWindow plain(new QGroupBox(title), withField);
        BoxWindow cached(new CachedFrameGroupBox(title), withField);
        for (BoxWindow* w : {&plain, &cached}) {
            w->box->setCheckable(checkable);
            w->box->setFlat(flat);
            w->window->show();
            QVERIFY(QTest::qWaitForWindowExposed(w->window.get()));
        }
        QCOMPARE(painted(*cached.box, ratio), painted(*plain.box, ratio));
        // Painted once more as it is (a kept frame), then after the change.
        QCOMPARE(painted(*cached.box, ratio), painted(*plain.box, ratio));
        for (BoxWindow* w : {&plain, &cached}) {
            apply(*w->box, change);
            w->window->layout()->activate();
        }
        QCOMPARE(painted(*cached.box, ratio), painted(*plain.box, ratio));
    }

    /// As the editors' windows show them: on screen, painted around the opaque field by the window system's
    /// paint, not by a grab.
    void showsAsQGroupBoxOnScreen()
    {
        const QString title = QStringLiteral("What and where");
        BoxWindow plain(new QGroupBox(title), true);
        BoxWindow cached(new CachedFrameGroupBox(title), true);
        QImage shown[2];
        int i = 0;
        for (BoxWindow* w : {&plain, &cached}) {
            w->window->show();
            QVERIFY(QTest::qWaitForWindowExposed(w->window.get()));
            w->box->repaint();
            shown[i++] = w->window->screen()->grabWindow(w->window->winId()).toImage();
        }
        QVERIFY(!shown[0].isNull());
        QCOMPARE(shown[1], shown[0]);
    }
};

QTEST_MAIN(TestCachedFrameGroupBox)
#include "TestCachedFrameGroupBox.moc"
