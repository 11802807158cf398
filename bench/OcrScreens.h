// SPDX-License-Identifier: GPL-3.0-or-later
// The ground truth of the OCR benchmarks: real screens made by bench/ocr-screens on an Xvfb of the
// benchmark's own, captured by the X11 capture, with the words each shows as the script that drew it tells
// them (with their boxes where it places them), and the measure of a reading against them.
//
// A box the script gives is the one its program gives the word (terminal cells, a font's advance and
// ascent to descent); the true box is the word's ink inside it: the pixels that differ from the box's most
// common colour.
#pragma once

#include "engine/ocr/FOcr.h"
#include "engine/ocr/OcrScreenPieces.h"
#include "platform/ScreenCapture.h"
#include "platform/Windows.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace qv::bench {

struct TrueWord {
    QString text;
    QRect box; ///< ink box in the picture's pixels; empty where the script does not place the word
};

struct OcrScreen {
    std::string name;
    QImage image;
    std::vector<TrueWord> words;
    bool whole = false;      ///< a whole 1920x1080 screen
    QList<TOcrPiece> pieces; ///< a whole screen as the parts its windows show (as the program reads it)
};

/// The ink box of the pixels in `area` of the picture that differ from the area's most common colour.
inline QRect inkBox(const QImage& picture, const QRect& area)
{
    const QRect inside = area.intersected(picture.rect());
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y)];
    if (counts.empty())
        return {};
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    QRect ink;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                    std::abs(qBlue(p) - qBlue(background)) > 96)
                ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

/// Shows a scene of bench/ocr-screens, captures the desktop (and the scene's small cases), and ends it.
/// Appends the screen and its cases to `screens`; false when the scene could not be made.
inline bool shootScene(std::vector<OcrScreen>& screens, platform::IScreenCapture& capture,
                       platform::IWindows& windows, const QString& scene, const QStringList& arguments)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral(QV_OCR_SCREENS), QStringList{scene} + arguments);
    struct Said {
        QString text;
        QRect box;
    };
    std::vector<Said> words;
    std::vector<std::pair<QString, QRect>> cases;
    std::map<QString, QStringList> caseWords;
    bool ready = false;
    for (int tries = 0; tries < 600 && !ready && script.state() != QProcess::NotRunning; ++tries) {
        script.waitForReadyRead(100);
        while (script.canReadLine()) {
            const QStringList parts = QString::fromUtf8(script.readLine()).trimmed().split(u' ');
            const auto number = [&](int i) { return parts.value(i).toInt(); };
            if (parts.value(0) == u"ready")
                ready = true;
            else if (parts.value(0) == u"word" && parts.size() == 6)
                words.push_back({parts[1], QRect(number(2), number(3), number(4), number(5))});
            else if (parts.value(0) == u"expect" && parts.size() == 2)
                words.push_back({parts[1], {}});
            else if (parts.value(0) == u"box" && parts.size() >= 6) {
                cases.emplace_back(parts[1], QRect(number(2), number(3), number(4), number(5)));
                caseWords[parts[1]] = parts.mid(6);
            }
        }
    }
    if (ready) {
        const QRect screen(0, 0, 1920, 1080);
        const QImage desktop = capture.capture(screen).convertToFormat(QImage::Format_RGB32);
        OcrScreen whole{scene.toStdString(), desktop, {}, true,
                        OcrPiecesOfScreen(desktop, screen, 1.0, windows.windowsFrontToBack())};
        for (const Said& said : words) {
            const QRect ink = said.box.isEmpty() ? QRect() : inkBox(desktop, said.box);
            whole.words.push_back({said.text, ink});
        }
        screens.push_back(std::move(whole));
        for (const auto& [name, box] : cases) {
            OcrScreen part{QString(scene + u'/' + name).toStdString(), desktop.copy(box), {}, false, {}};
            for (const QString& word : caseWords[name])
                part.words.push_back({word, {}});
            screens.push_back(std::move(part));
        }
    }
    script.closeWriteChannel();
    if (!script.waitForFinished(5000))
        script.kill();
    script.waitForFinished(1000);
    return ready;
}

/// A word as read, with its box (empty when the reader gives none).
struct ReadWord {
    QString text;
    QRect box;
};

inline std::vector<ReadWord> readWords(const TFOcr& engine)
{
    std::vector<ReadWord> words;
    for (const TOcrWord& word : engine.Words())
        words.push_back({word.Text, word.Location});
    return words;
}

/// The words of a text, without boxes.
inline std::vector<ReadWord> readWords(const QString& text)
{
    std::vector<ReadWord> words;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        words.push_back({word, {}});
    return words;
}

/// What a reading got right of a screen's words: each true word found at most once, a placed word only by a
/// read word of the same text whose centre lies within a line's height of its place (the nearest), an
/// unplaced word by any read word of the same text; and the centre errors (largest of x and y, pixels) of the
/// placed words found, where the reading gives boxes.
struct Score {
    int found = 0;
    int placed = 0; ///< true words with a box
    std::vector<double> centreErrors;
    QString worst; ///< the placed word of the largest error: "text true-box read-box"
    [[nodiscard]] double worstError() const
    {
        return centreErrors.empty() ? 0.0 : *std::max_element(centreErrors.begin(), centreErrors.end());
    }
    [[nodiscard]] double medianError() const
    {
        if (centreErrors.empty())
            return 0.0;
        std::vector<double> e = centreErrors;
        std::nth_element(e.begin(), e.begin() + ptrdiff_t(e.size() / 2), e.end());
        return e[e.size() / 2];
    }
};

inline Score score(const std::vector<TrueWord>& truth, std::vector<ReadWord> read)
{
    Score result;
    std::vector<bool> used(read.size(), false);
    const auto centre = [](const QRect& r) { return QPointF(r.left() + r.width() / 2.0, r.top() + r.height() / 2.0); };
    // Placed words first, so that an unplaced one does not take the read word that stands at a placed one.
    for (int pass = 0; pass < 2; ++pass)
        for (const TrueWord& word : truth) {
            if (word.box.isEmpty() != (pass == 1))
                continue;
            ptrdiff_t best = -1;
            double bestDistance = 0;
            for (size_t i = 0; i < read.size(); ++i) {
                if (used[i] || read[i].text != word.text)
                    continue;
                if (word.box.isEmpty()) {
                    best = ptrdiff_t(i);
                    break;
                }
                if (read[i].box.isEmpty()) { // a reading without boxes: the first of the same text
                    best = ptrdiff_t(i);
                    break;
                }
                const QPointF d = centre(read[i].box) - centre(word.box);
                const double distance = std::max(std::abs(d.x()), std::abs(d.y()));
                if (distance <= word.box.height() && (best < 0 || distance < bestDistance)) {
                    best = ptrdiff_t(i);
                    bestDistance = distance;
                }
            }
            if (!word.box.isEmpty())
                ++result.placed;
            if (best < 0)
                continue;
            used[size_t(best)] = true;
            ++result.found;
            if (!word.box.isEmpty() && !read[size_t(best)].box.isEmpty()) {
                if (result.centreErrors.empty() || bestDistance > result.worstError()) {
                    const auto show = [](const QRect& r) {
                        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
                    };
                    result.worst = word.text + u' ' + show(word.box) + u" read " + show(read[size_t(best)].box);
                }
                result.centreErrors.push_back(bestDistance);
            }
        }
    return result;
}

} // namespace qv::bench
