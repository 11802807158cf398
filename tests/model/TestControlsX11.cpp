// SPDX-License-Identifier: GPL-3.0-or-later
// The hot-key field and the rich-text field on a real X server, with xdotool as the user: key combinations
// through the X keyboard map, typing and pasting around a placeholder, and the labels as they are drawn in a
// light and a dark palette. With QV_SHOT_DIR set, each state is saved there as a PNG for a person to look at.
#include "model/ui/ExHotkeyEdit.h"
#include "model/ui/VarRichEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qv;

namespace {

bool xdotool(const QStringList& args)
{
    return QProcess::execute(u"xdotool"_qs, args) == 0;
}

int pixelsOf(const QImage& image, QRgb colour)
{
    int n = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            n += (rgb.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

} // namespace

class TestControlsX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_window = new QWidget;
        m_window->setWindowTitle(u"controls"_qs);
        auto* layout = new QVBoxLayout(m_window);
        m_hotkey = new TExHotkeyEditFMX(m_window);
        m_field = new VarRichEdit(m_window);
        m_other = new QLineEdit(m_window);
        layout->addWidget(m_hotkey);
        layout->addWidget(m_field);
        layout->addWidget(m_other);
        m_field->setFixedHeight(90);
        m_window->resize(360, 200);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // No window manager: the window takes the X input focus itself.
        QVERIFY(xdotool({u"windowfocus"_qs, u"--sync"_qs, QString::number(m_window->winId())}));
        QTRY_VERIFY(m_window->isActiveWindow());
    }
    void cleanupTestCase() { delete m_window; }

    void hotkeyFromTheKeyboard()
    {
        m_hotkey->setFocus();
        QTRY_VERIFY(m_hotkey->hasFocus());
        QCOMPARE(m_hotkey->text(), HotkeyEditPromptText());
        shot(u"hotkey-prompt"_qs);
        QVERIFY(xdotool({u"key"_qs, u"ctrl+shift+F9"_qs}));
        QTRY_COMPARE(m_hotkey->text(), u"Shift-Ctrl-F9"_qs);
        QCOMPARE(int(m_hotkey->Hotkey()), 0x0600 | 101);
        QVERIFY(xdotool({u"key"_qs, u"super+a"_qs}));
        QTRY_COMPARE(m_hotkey->text(), u"Win-A"_qs);
        QCOMPARE(int(m_hotkey->Hotkey()), 0x1000);
        m_other->setFocus();
        QTRY_VERIFY(m_hotkey->ClearBtn()->isVisible());
        shot(u"hotkey-shortcut"_qs);
    }

    void fieldTypedAndPasted()
    {
        m_field->setFocus();
        QTRY_VERIFY(m_field->hasFocus());
        QVERIFY(xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, u"Hello "_qs}));
        QApplication::clipboard()->setText(u"{#get x}"_qs);
        QVERIFY(xdotool({u"key"_qs, u"ctrl+v"_qs}));
        QTRY_COMPARE(m_field->GetText(), u"Hello {#get x}"_qs); // pasted before the clipboard changes again
        QVERIFY(xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, u" and "_qs}));
        QApplication::clipboard()->setText(u"{#get longer_name}"_qs);
        QVERIFY(xdotool({u"key"_qs, u"ctrl+v"_qs}));
        QVERIFY(xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, u" world"_qs}));
        QTRY_COMPARE(m_field->GetText(), u"Hello {#get x} and {#get longer_name} world"_qs);
        QTest::qWait(100);
        const QImage plain = shot(u"field-chips"_qs);
        QVERIFY(pixelsOf(plain, VarLabelColor().rgb()) > 50);
        QCOMPARE(pixelsOf(plain, VarLabelSelectedColor().rgb()), 0);

        QVERIFY(xdotool({u"key"_qs, u"ctrl+a"_qs}));
        QTRY_VERIFY(m_field->textCursor().hasSelection());
        QTest::qWait(100);
        const QImage selected = shot(u"field-chips-selected"_qs);
        QVERIFY(pixelsOf(selected, VarLabelSelectedColor().rgb()) > 50);
    }

    void darkPalette()
    {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(45, 45, 48));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Button, QColor(60, 60, 64));
        dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
        dark.setColor(QPalette::Highlight, QColor(38, 79, 120));
        dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
        QApplication::setPalette(dark);
        // What the main window sets for its dark theme.
        SetVarLabelSelectedColor(QColor(70, 110, 170));
        SetHotkeyEditTextColor(QColor(230, 230, 230));
        SetHotkeyEditPromptColor(QColor(128, 128, 128));
        SetVarLabelColor(QColor(52, 84, 122));
        m_field->SetText(m_field->GetText()); // labels take the label colour of their making
        m_other->setFocus();
        m_hotkey->SetHotkey(0x0C00 | 96);
        QTest::qWait(100);
        const QImage image = shot(u"dark"_qs);
        QVERIFY(pixelsOf(image, QColor(52, 84, 122).rgb()) > 50);
        m_field->selectAll();
        m_hotkey->setFocus();
        QTest::qWait(100);
        shot(u"dark-selected-prompt"_qs);
    }

private:
    /// The window as the X server shows it; saved to QV_SHOT_DIR when that is set.
    QImage shot(const QString& name)
    {
        QCoreApplication::processEvents();
        const QImage image = m_window->screen()->grabWindow(m_window->winId()).toImage();
        const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(name + u".png"_qs));
        return image;
    }

    QWidget* m_window = nullptr;
    TExHotkeyEditFMX* m_hotkey = nullptr;
    VarRichEdit* m_field = nullptr;
    QLineEdit* m_other = nullptr;
};

QTEST_MAIN(TestControlsX11)
#include "TestControlsX11.moc"
