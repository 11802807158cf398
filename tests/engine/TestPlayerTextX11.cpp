// SPDX-License-Identifier: GPL-3.0-or-later
// End to end on a real X server: qv-testapp shows "Save As" in DejaVu Sans 16 px and codes drawn by qrencode
// and zint; the player reads them from the screen with the real Tesseract and the real barcode library and
// clicks where the text is, and qv-testapp reports where the click landed.
#include "engine/barcode/BarcodeDecoder.h"
#include "engine/ocr/OcrEngine.h"
#include "engine/play/ActionKindIds.h"
#include "engine/play/ConsoleHost.h"
#include "engine/play/Player.h"
#include "engine/screen/ScreenUtils.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"
#include "tests/engine/BarcodePictures.h"
#include "tests/platform/X11TestApp.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using qv::test::TestApp;

namespace {

// Where the text is drawn (left end of the baseline), in window coordinates.
const QPoint kBaseline(320, 240);

/// qv-testapp covering frame with "Save As" in DejaVu Sans 16 px. Tesseract finds no text in a light window on
/// the black root window of a bare X server, so the window covers the whole screen where the desktop is read.
QStringList saveAsApp(const QRect& frame)
{
    return {u"--frame"_qs,
            QStringLiteral("%1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()),
            u"--font"_qs, u"DejaVu Sans,16"_qs, u"--text"_qs,
            QStringLiteral("%1,%2,Save As").arg(kBaseline.x()).arg(kBaseline.y())};
}

} // namespace

class TestPlayerTextX11 : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<platform::PlatformServices> m_platform;
    std::unique_ptr<ConsoleHost> m_host;
    std::unique_ptr<Player> m_player;
    TMacroFile m_doc;
    QStringList m_lines;

    TMacroAction* add(int kind, int area, const QString& field1, QRect rect = {})
    {
        auto act = std::make_unique<TMacroAction>(&m_doc);
        act->SetActionType(TActionType(kind));
        act->SetVisible(true);
        act->SetExtraData(MakeLong(uint16_t(area), uint16_t(TOcrLanguage::lgEnglish)));
        act->SetParam1(rect.x());
        act->SetParam2(rect.y());
        act->SetParam3(rect.width());
        act->SetParam4(rect.height());
        act->SetDelay(MakeLong(5, uint16_t(TimeoutChoice::Stop)));
        if (kind == ak::OcrSearch)
            act->SetText(field1);
        else
            act->SetTargetLabel(field1);
        return m_doc.ActionList().Add(std::move(act));
    }

private slots:
    void initTestCase()
    {
        m_platform = platform::createPlatform();
        QCOMPARE(m_platform->backendName, u"x11"_qs);
        m_host = std::make_unique<ConsoleHost>([this](const QString& line) { m_lines.append(line); });
        m_player = std::make_unique<Player>(*m_platform, *m_host);
        SetCurrentMacro(&m_doc);
        SetZXingLibraryName(QStringLiteral(QV_ZXING_LIBRARY));
    }
    void cleanupTestCase()
    {
        m_player->SetPlaying(false);
        m_player.reset();
        SetCurrentMacro(nullptr);
    }
    void init()
    {
        m_player->SetPlaying(true);
    }
    void cleanup()
    {
        m_player->SetPlaying(false);
        m_player->MousePosWndOffset = QPoint();
        QVERIFY2(m_lines.filter(u"error"_qs).isEmpty(), qPrintable(m_lines.join(u'\n')));
    }

    void findTextClicksInsideIt_data()
    {
        QTest::addColumn<QPoint>("windowOffset"); // left by the last window action
        QTest::newRow("no window action") << QPoint();
        // The offset moves recorded points; the text found is already where it is.
        QTest::newRow("after a window moved") << QPoint(100, 60);
    }
    void findTextClicksInsideIt()
    {
        QFETCH(QPoint, windowOffset);
        m_player->MousePosWndOffset = windowOffset;
        TestApp app(saveAsApp(GetDesktopRect(*m_platform->displays)));
        const QJsonObject ready = app.waitFor(u"ready"_qs);
        QVERIFY(!ready.isEmpty());

        TMacroAction* act = add(ak::OcrSearch, 1, u"Save As"_qs);
        act->SetCount(MakeLong(1, 0x0001)); // the centre, one click of the left button
        int n = 0;
        const qsizetype from = app.lines().size();
        QCOMPARE(m_player->ExecuteFindText(act, n, false, {}), TWaitCheckResult::wcrOK);
        QCOMPARE(m_player->LastOCRText, u"Save As"_qs);
        const QJsonObject press = app.waitFor(u"press"_qs, from);
        QVERIFY(!press.isEmpty());
        // "Save As" at 16 px: about 60 pixels wide, 12 high above the baseline.
        const QPoint local(press[u"x"].toInt(), press[u"y"].toInt());
        QVERIFY2(QRect(kBaseline.x(), kBaseline.y() - 14, 66, 16).contains(local),
                 qPrintable(QStringLiteral("click at %1,%2").arg(local.x()).arg(local.y())));
        QCOMPARE(m_player->LastFoundPos, QPoint(press[u"gx"].toInt(), press[u"gy"].toInt()));
    }

    void getTextStoresIt()
    {
        TestApp app(saveAsApp(QRect(100, 80, 600, 400)));
        const QJsonObject ready = app.waitFor(u"ready"_qs);
        QVERIFY(!ready.isEmpty());
        const QPoint origin(ready[u"x"].toInt(), ready[u"y"].toInt());
        TMacroAction* act =
            add(ak::GetText, 3, u"caption"_qs, QRect(origin + kBaseline - QPoint(20, 30), QSize(140, 50)));
        int n = 0;
        QCOMPARE(m_player->ExecuteGetText(act, n, false, {}), TWaitCheckResult::wcrOK);
        QCOMPARE(n, 1);
        QCOMPARE(VariableStore().GetVariable(u"caption"_qs), u"Save As"_qs);
    }

    void barcodesFromOutsideGenerators_data()
    {
        QTest::addColumn<QString>("generator");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("payload");
        QTest::newRow("QR") << "qrencode" << "https://example.org/?q=Quorvel&n=42" << "https://example.org/?q=Quorvel&n=42";
        QTest::newRow("Code 128") << "code128" << "QV-128/x" << "QV-128/x";
        QTest::newRow("EAN-13") << "ean13" << "590123412345" << "5901234123457";
    }
    void barcodesFromOutsideGenerators()
    {
        QFETCH(QString, generator);
        QFETCH(QString, input);
        QFETCH(QString, payload);
        QString error;
        const QImage code = generator == u"qrencode" ? test::makeQrCode(input, 4, &error)
                            : generator == u"code128" ? test::makeZintCode(test::kZintCode128, input, &error)
                                                      : test::makeZintCode(test::kZintEan13, input, &error);
        QVERIFY2(!code.isNull(), qPrintable(error));
        QTemporaryDir dir;
        const QString png = dir.filePath(u"code.png"_qs);
        QVERIFY(code.save(png));
        TestApp app({u"--frame"_qs, u"150,120,700,400"_qs, u"--image"_qs, u"40,30,"_qs + png});
        QVERIFY(!app.waitFor(u"ready"_qs).isEmpty());
        TMacroAction* act = add(ak::GetBarcode, 1, u"code"_qs);
        int n = 0;
        QCOMPARE(m_player->ExecuteGetBarcode(act, n, false, {}), TWaitCheckResult::wcrOK);
        QCOMPARE(VariableStore().GetVariable(u"code"_qs), payload);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestPlayerTextX11 test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestPlayerTextX11.moc"
