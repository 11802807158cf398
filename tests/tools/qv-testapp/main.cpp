// SPDX-License-Identifier: GPL-3.0-or-later
// qv-testapp: a window for end-to-end tests. It shows what the command line asks for at the given places and
// writes one JSON object per line to standard output for every input event it receives:
//   qv-testapp [--frame x,y,w,h] [--title text]
//              [--button name,x,y,w,h,text] [--edit name,x,y,w,h] [--colour x,y,w,h,#rrggbb]
//              [--text x,y,text] [--image x,y,path] [--font family,pixels]
//              [--flip x,y,w,h,#from,#to[,ms]] ...
// Places are screen pixels relative to the window, whatever the desktop's scale (the tool runs unscaled, so
// that a test's picture is the same pixels on every desktop); --text draws from the left end of its baseline
// in the window's font, which --font sets. A --flip area shows #from and changes to the other colour on each "flip" line on
// standard input, ms later on a "flip ms" line (and once by itself ms after the ready line when ms is given);
// once the X server has the new picture it logs {"event":"flipped","colour":...,"t":...} with t the
// CLOCK_MONOTONIC time in us. A "move x,y" line puts the first --image at that place of the window.
// Lines: {"event":"ready",...} once the window is shown and the X server has its first picture (with the global
// geometry of the window and of each named widget, and under "words" each word of the --text items with the
// global box its line of text gives it: from its left end to its right, ascent to descent), then "press", "release", "dblclick", "move", "wheel",
// "keypress", "keyrelease" with positions local to the receiving widget and global, and "text" when an edit
// line's text changes, "clicked" when a button is clicked. Ends when standard input closes or on "quit".
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>

#include <xcb/xcb.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <utility>
#include <unistd.h>

namespace {

void emitLine(const QJsonObject& object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

/// Microseconds of CLOCK_MONOTONIC, the clock every process of a test shares.
qint64 monotonicMicros()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

/// Returns once the X server has handled every request of this program so far.
void syncWithServer()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

struct Painted {
    enum Kind { Colour, Text, Image } kind;
    QRect rect;
    QColor colour;
    QString text;
    QImage image;
};

class Canvas : public QWidget
{
public:
    std::vector<Painted> items;
    std::function<void()> onFirstPaint;
    size_t flipIndex = size_t(-1);
    QList<QColor> flipColours;
    int flipAfterMs = -1;

    /// Shows the other colour of the flip area and logs when the server has it.
    void flip()
    {
        if (flipIndex >= items.size())
            return;
        Painted& area = items[flipIndex];
        area.colour = area.colour == flipColours[0] ? flipColours[1] : flipColours[0];
        repaint(area.rect);
        syncWithServer();
        emitLine({{QStringLiteral("event"), QStringLiteral("flipped")}, {QStringLiteral("colour"), area.colour.name()},
                  {QStringLiteral("t"), monotonicMicros()}});
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (onFirstPaint) {
            // After this paint the window is on screen: report it once the event loop is back.
            QMetaObject::invokeMethod(this, std::exchange(onFirstPaint, nullptr), Qt::QueuedConnection);
        }
        QPainter painter(this);
        for (const Painted& item : items) {
            switch (item.kind) {
            case Painted::Colour:
                painter.fillRect(item.rect, item.colour);
                break;
            case Painted::Text:
                painter.setPen(Qt::black);
                painter.drawText(item.rect.topLeft(), item.text);
                break;
            case Painted::Image:
                painter.drawImage(item.rect.topLeft(), item.image);
                break;
            }
        }
    }
};

QString widgetName(QObject* object)
{
    for (QObject* o = object; o != nullptr; o = o->parent())
        if (!o->objectName().isEmpty())
            return o->objectName();
    return {};
}

/// Logs each input event once, for the first widget that receives it. QApplication::notify is entered once
/// per delivered event; the hand-on to parent widgets happens inside it, so logging here sees every event
/// exactly once, however the allocator reuses event addresses between two moves.
class LoggingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (receiver->isWidgetType())
            logInput(receiver, event);
        return QApplication::notify(receiver, event);
    }

private:
    static void logInput(QObject* watched, QEvent* event)
    {
        QString name;
        switch (event->type()) {
        case QEvent::MouseButtonPress: name = QStringLiteral("press"); break;
        case QEvent::MouseButtonRelease: name = QStringLiteral("release"); break;
        case QEvent::MouseButtonDblClick: name = QStringLiteral("dblclick"); break;
        case QEvent::MouseMove: name = QStringLiteral("move"); break;
        case QEvent::Wheel: name = QStringLiteral("wheel"); break;
        case QEvent::KeyPress: name = QStringLiteral("keypress"); break;
        case QEvent::KeyRelease: name = QStringLiteral("keyrelease"); break;
        default: return;
        }
        QJsonObject line{{QStringLiteral("event"), name}, {QStringLiteral("widget"), widgetName(watched)}};
        if (auto* pointer = dynamic_cast<QSinglePointEvent*>(event)) {
            line[QStringLiteral("x")] = qRound(pointer->position().x());
            line[QStringLiteral("y")] = qRound(pointer->position().y());
            line[QStringLiteral("gx")] = qRound(pointer->globalPosition().x());
            line[QStringLiteral("gy")] = qRound(pointer->globalPosition().y());
            line[QStringLiteral("button")] = static_cast<int>(pointer->button());
            line[QStringLiteral("buttons")] = static_cast<int>(pointer->buttons());
            line[QStringLiteral("modifiers")] = static_cast<int>(pointer->modifiers());
        }
        if (auto* wheel = dynamic_cast<QWheelEvent*>(event)) {
            line[QStringLiteral("dx")] = wheel->angleDelta().x();
            line[QStringLiteral("dy")] = wheel->angleDelta().y();
        }
        if (auto* key = dynamic_cast<QKeyEvent*>(event)) {
            line[QStringLiteral("key")] = key->key();
            line[QStringLiteral("text")] = key->text();
            line[QStringLiteral("modifiers")] = static_cast<int>(key->modifiers());
            line[QStringLiteral("autorepeat")] = key->isAutoRepeat();
        }
        emitLine(line);
    }
};

QList<int> numbers(const QStringList& parts, int count)
{
    QList<int> values;
    for (int i = 0; i < count && i < parts.size(); ++i)
        values.append(parts[i].toInt());
    while (values.size() < count)
        values.append(0);
    return values;
}

QJsonObject geometryOf(const QWidget* widget)
{
    const QPoint global = widget->mapToGlobal(QPoint(0, 0));
    return {{QStringLiteral("x"), global.x()}, {QStringLiteral("y"), global.y()},
            {QStringLiteral("w"), widget->width()}, {QStringLiteral("h"), widget->height()}};
}

} // namespace

int main(int argc, char** argv)
{
    // Unscaled on a scaled desktop (Xft.dpi or Qt's scale variables): every place and picture is screen pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    LoggingApplication app(argc, argv);
    Canvas window;
    window.setWindowTitle(QStringLiteral("qv-testapp"));
    window.setGeometry(100, 100, 640, 480);
    QList<QWidget*> named;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString& option = args[i];
        const QStringList parts = args[i + 1].split(u',');
        if (option == u"--frame") {
            const QList<int> v = numbers(parts, 4);
            window.setGeometry(v[0], v[1], v[2], v[3]);
        } else if (option == u"--title") {
            window.setWindowTitle(args[i + 1]);
        } else if (option == u"--font") {
            QFont font(parts.value(0));
            font.setPixelSize(std::max(1, parts.value(1).toInt()));
            window.setFont(font);
        } else if (option == u"--button" || option == u"--edit") {
            const QList<int> v = numbers(parts.mid(1), 4);
            QWidget* widget = nullptr;
            if (option == u"--button") {
                auto* button = new QPushButton(parts.mid(5).join(u','), &window);
                const QString name = parts.value(0);
                QObject::connect(button, &QPushButton::clicked, [name] {
                    emitLine({{QStringLiteral("event"), QStringLiteral("clicked")}, {QStringLiteral("widget"), name}});
                });
                widget = button;
            } else {
                auto* edit = new QLineEdit(&window);
                const QString name = parts.value(0);
                QObject::connect(edit, &QLineEdit::textChanged, [name](const QString& text) {
                    emitLine({{QStringLiteral("event"), QStringLiteral("text")}, {QStringLiteral("widget"), name},
                              {QStringLiteral("text"), text}});
                });
                widget = edit;
            }
            widget->setObjectName(parts.value(0));
            widget->setGeometry(v[0], v[1], v[2], v[3]);
            named.append(widget);
        } else if (option == u"--colour") {
            const QList<int> v = numbers(parts, 4);
            window.items.push_back({Painted::Colour, QRect(v[0], v[1], v[2], v[3]), QColor(parts.value(4)), {}, {}});
        } else if (option == u"--flip") {
            const QList<int> v = numbers(parts, 4);
            window.flipIndex = window.items.size();
            window.flipColours = {QColor(parts.value(4)), QColor(parts.value(5))};
            window.flipAfterMs = parts.size() > 6 ? parts[6].toInt() : -1;
            window.items.push_back({Painted::Colour, QRect(v[0], v[1], v[2], v[3]), window.flipColours[0], {}, {}});
        } else if (option == u"--text") {
            const QList<int> v = numbers(parts, 2);
            window.items.push_back({Painted::Text, QRect(v[0], v[1], 0, 0), {}, parts.mid(2).join(u','), {}});
        } else if (option == u"--image") {
            const QList<int> v = numbers(parts, 2);
            window.items.push_back({Painted::Image, QRect(v[0], v[1], 0, 0), {}, {}, QImage(parts.mid(2).join(u','))});
        }
    }

    window.onFirstPaint = [&] {
        syncWithServer(); // the painted picture is on the screen before anyone is told to look
        QJsonObject widgets;
        for (const QWidget* w : std::as_const(named))
            widgets[w->objectName()] = geometryOf(w);
        QJsonObject line = geometryOf(&window);
        line[QStringLiteral("event")] = QStringLiteral("ready");
        QJsonArray words;
        const QFontMetrics metrics(window.font());
        const QPoint origin = window.mapToGlobal(QPoint(0, 0));
        for (const auto& item : window.items) {
            if (item.kind != Painted::Text)
                continue;
            qsizetype from = 0;
            while (from < item.text.size()) {
                while (from < item.text.size() && item.text[from].isSpace())
                    ++from;
                qsizetype to = from;
                while (to < item.text.size() && !item.text[to].isSpace())
                    ++to;
                if (to > from) {
                    const int left = item.rect.x() + metrics.horizontalAdvance(item.text.left(from));
                    const int width = metrics.horizontalAdvance(item.text.mid(from, to - from));
                    words.append(QJsonObject{{QStringLiteral("text"), item.text.mid(from, to - from)},
                                             {QStringLiteral("x"), origin.x() + left},
                                             {QStringLiteral("y"), origin.y() + item.rect.y() - metrics.ascent()},
                                             {QStringLiteral("w"), width},
                                             {QStringLiteral("h"), metrics.ascent() + metrics.descent()}});
                }
                from = to;
            }
        }
        line[QStringLiteral("words")] = words;
        line[QStringLiteral("widgets")] = widgets;
        line[QStringLiteral("doubleClickMs")] = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        emitLine(line);
        if (window.flipAfterMs >= 0)
            QTimer::singleShot(window.flipAfterMs, Qt::PreciseTimer, &window, [&window] { window.flip(); });
    };
    window.show();
    window.activateWindow();
    if (!named.isEmpty())
        named.front()->setFocus();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, static_cast<qsizetype>(n));
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "flip")
                window.flip();
            else if (command.startsWith("flip "))
                QTimer::singleShot(command.mid(5).toInt(), Qt::PreciseTimer, &window, [&window] { window.flip(); });
            else if (command.startsWith("move ")) {
                const QList<QByteArray> at = command.mid(5).split(',');
                for (Painted& item : window.items)
                    if (item.kind == Painted::Image && at.size() == 2) {
                        item.rect.moveTopLeft(QPoint(at[0].toInt(), at[1].toInt()));
                        window.update();
                        break;
                    }
            } else if (command.contains("quit"))
                app.quit();
        }
    });
    return app.exec();
}
