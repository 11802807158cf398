// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIPresets.h"
#include "engine/play/AIRequests.h"
#include "model/Translate.h"

#include <QTest>

using namespace qv;

namespace {

// Serves both as UI text 132 and as the expected result, so the quota row passes only if the text
// was looked up by that id.
const QString kQuota = u"Error 429: You exceeded your current quota, please check your plan and billing details."_qs;

// Stands in for the translated UI texts with just the ids these tests need. Any other id yields an
// empty string, so a lookup under a wrong id shows up as a mismatch.
QString englishText(int id)
{
    switch (id) {
    case 124:
        return u"External error: %s\n\nPlease contact the provider of the online service for support."_qs;
    case 132:
        return kQuota;
    case 2047:
        return u"Visit %s for further information?"_qs;
    default:
        return {};
    }
}

// The remainders keep each channel in 0..255. RGB32 carries no alpha channel, so an alpha channel
// found later in a sent picture was added on the way.
QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return img;
}

// The file format is recognised from the data itself. Undecodable text gives a null image, whose
// size then fails the comparison.
QImage decoded(const QString& base64)
{
    return QImage::fromData(QByteArray::fromBase64(base64.toLatin1()));
}

} // namespace

class TestAIRequests : public QObject
{
    Q_OBJECT

private slots:
    // The provider is set for the whole run, before the first data function, and taken out again
    // at the end.
    void initTestCase() { SetUiTextProvider(englishText); }
    void cleanupTestCase() { SetUiTextProvider(nullptr); }
    void errorTexts_data();
    void errorTexts();
    void options_data();
    void options();
    void analysisPicture_data();
    void analysisPicture();
    void editPicture_data();
    void editPicture();
};

// Only the exact name "OpenAI" together with code 429 swaps in the quota text; a different code,
// provider or letter case keeps the engine's own text.
void TestAIRequests::errorTexts_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    QTest::newRow("OpenAI quota") << u"OpenAI"_qs << 429 << kQuota;
    QTest::newRow("OpenAI other status") << u"OpenAI"_qs << 500 << u"server down"_qs;
    QTest::newRow("429 of another provider") << u"Ollama"_qs << 429 << u"server down"_qs;
    QTest::newRow("provider name is exact") << u"openai"_qs << 429 << u"server down"_qs;
}

void TestAIRequests::errorTexts()
{
    QFETCH(QString, provider);
    QFETCH(int, code);
    QFETCH(QString, error);
    // The raw error is "server down" in every row, so the quota row proves a replacement and the
    // others prove that the text passes through.
    const QString text = AIErrorText(provider, code, u"server down"_qs);
    QCOMPARE(text, error);
    QCOMPARE(AIErrorMessage(text),
             u"External error: "_qs + error + u"\n\nPlease contact the provider of the online service for support."_qs);
    QCOMPARE(AIErrorDetail(provider), u"Visit "_qs + provider + u" for further information?"_qs);
}

// The option strings are built here, while the rows are filled, and options() merely compares
// them. Lines are joined by carriage returns with none at the end, and flags are written as 0 or
// 1.
void TestAIRequests::options_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("expected");
    QTest::newRow("generation, vivid") << ImageGenerationOptions(1024, 768, false, false)
                                       << u"SizeW=1024\rSizeH=768\rDetail=0\rStyle=vivid"_qs;
    QTest::newRow("generation, natural") << ImageGenerationOptions(512, 512, true, true)
                                         << u"SizeW=512\rSizeH=512\rDetail=1\rStyle=natural"_qs;
    QTest::newRow("edit") << ImageEditOptions(true) << u"Detail=1"_qs;
    // Image analysis passes the settings as option lines an engine reads, never the stored "|" line form.
    AITextPreset preset;
    // In the stored form "|" separates the fields, so a bar inside the instruction is written
    // ~pipe~ and read back as "|". The first field, "Desc", does not appear among the options.
    preset.FromString(u"Desc|Say it~pipe~short|10|70|60|gpt-4o|0"_qs);
    QTest::newRow("analysis with settings")
        << ImageAnalysisParams(preset, false)
        << u"Instruction=Say it|short\rLength=10\rAccuracy=70\rVariation=60\rModel=gpt-4o\rDetail=0"_qs;
    // A default preset leaves out the Instruction and Model lines altogether, while the numbers
    // are still written.
    QTest::newRow("analysis with defaults") << ImageAnalysisParams(AITextPreset(), true)
                                            << u"Length=0\rAccuracy=80\rVariation=80\rDetail=1"_qs;
}

void TestAIRequests::options()
{
    QFETCH(QString, options);
    QFETCH(QString, expected);
    QCOMPARE(options, expected);
}

void TestAIRequests::analysisPicture_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("maxSide");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<QSize>("sent");
    QTest::newRow("as it is") << QSize(300, 200) << 0 << kAIImageTextLimit << QSize(300, 200);
    // The longer side becomes 100 and the other follows: 200 * 100 / 300 = 66.7, rounded to 67.
    QTest::newRow("scaled to its setting") << QSize(300, 200) << 100 << kAIImageTextLimit << QSize(100, 67);
    QTest::newRow("smaller than the setting") << QSize(300, 200) << 1000 << kAIImageTextLimit << QSize(300, 200);
    // A limit of 1000 characters is passed on purpose to trigger the smaller size: 1000 * 2048 /
    // 3000 = 682.7, rounded to 683. The limit selects this fallback and does not promise that the
    // resulting text fits.
    QTest::newRow("too long a text: 2048") << QSize(3000, 1000) << 0 << qsizetype(1000) << QSize(2048, 683);
}

void TestAIRequests::analysisPicture()
{
    QFETCH(QSize, size);
    QFETCH(int, maxSide);
    QFETCH(qsizetype, limit);
    QFETCH(QSize, sent);
    const QString text = AnalysisImageBase64(picture(size.width(), size.height()), maxSide, limit);
    QVERIFY(text.startsWith(u"/9j/"_qs)); // a JPEG file
    QCOMPARE(decoded(text).size(), sent);
    // A null picture gives empty text instead of an encoded empty file.
    QVERIFY(AnalysisImageBase64(QImage(), 0).isEmpty());
}

void TestAIRequests::editPicture_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("side");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<QSize>("sent");
    QTest::newRow("whole picture cut square") << QSize(300, 200) << 0 << kAIImageTextLimit << QSize(200, 200);
    QTest::newRow("negative side as 0") << QSize(300, 200) << -5 << kAIImageTextLimit << QSize(200, 200);
    // Scaling comes before cutting: 300 x 200 becomes 150 x 100, then 100 x 100. Cutting first
    // would have given 150 x 150.
    QTest::newRow("longer side scaled, then cut square") << QSize(300, 200) << 150 << kAIImageTextLimit
                                                         << QSize(100, 100);
    // The side is capped first: 3000 x 2000 scales to 1024 x 683, and the cut leaves 683 x 683.
    QTest::newRow("2000 sends at most 1024") << QSize(3000, 2000) << 2000 << kAIImageTextLimit << QSize(683, 683);
    // The fallback for a long text scales the whole picture to 1024 on its longer side and does
    // not cut it square, so the result keeps its 3:2 shape.
    QTest::newRow("too long a text: 1024") << QSize(3000, 2000) << 0 << qsizetype(1000) << QSize(1024, 683);
}

void TestAIRequests::editPicture()
{
    QFETCH(QSize, size);
    QFETCH(int, side);
    QFETCH(qsizetype, limit);
    QFETCH(QSize, sent);
    const QString text = EditImageBase64(picture(size.width(), size.height()), side, limit);
    QVERIFY(text.startsWith(u"iVBORw0KGgo"_qs)); // a PNG file
    const QImage img = decoded(text);
    QCOMPARE(img.size(), sent);
    // The source has no alpha channel, so the sending step must have added one.
    QVERIFY(img.hasAlphaChannel());
    QVERIFY(EditImageBase64(QImage(), 0).isEmpty());
}

QTEST_GUILESS_MAIN(TestAIRequests)
#include "TestAIRequests.moc"
