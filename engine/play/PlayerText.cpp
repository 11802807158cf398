// SPDX-License-Identifier: GPL-3.0-or-later
// OCR text search (kind 20), text capture (kind 27) and barcode capture (kind 29). The OCR engine and the
// barcode library are loaded on first use; their errors are caught here and shown in a message box, so
// they never reach the play loop.
#include "engine/play/Player.h"

#include "engine/barcode/BarcodeDecoder.h"
#include "engine/input/IO.h"
#include "engine/ocr/OcrEngine.h"
#include "engine/ocr/OcrScreenPieces.h"
#include "engine/ocr/OcrTextMatch.h"
#include "engine/play/SearchArea.h"
#include "engine/screen/ScreenUtils.h"
#include "engine/screen/WindowUtils.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"

#include <cmath>

namespace qv {

namespace {

/// Language and page segmentation of an OCR action, set before every use so that nothing carries over
/// from one action to the next.
void SetUpOcrEngine(TFOcr& engine, const TMacroAction& act)
{
    engine.SetActive(false);
    engine.SetLanguage(TOcrLanguage(HiWord(act.ExtraData())));
    const bool singleChar = ((LoWord(act.Param5()) >> 8) & 0xFF) == 1;
    engine.SetPageSegmentation(singleChar ? TOcrPageSegmentation::psSingleChar : TOcrPageSegmentation::psAuto);
    engine.SetActive(true);
}

/// Grey and sharpen when the high word of fParam5 asks for it (strength high word / 4).
void PrepareCapture(QImage& capture, const TMacroAction& act)
{
    const uint16_t strength = HiWord(act.Param5());
    if (strength != 0)
        PrepareForOcr(capture, float(strength) / 4.0f);
}

/// Gives the engine the capture: as the pieces that the windows show in it when it shows more than one window
/// or a window and the bare desktop, so that each is read on its own; else as it is.
void SetOcrPicture(TFOcr& engine, const TSearchAreaCapture& capture, platform::IWindows& windows)
{
    QList<TOcrPiece> pieces =
        OcrPiecesOfScreen(capture.image, capture.rectPt, capture.scale, windows.windowsFrontToBack());
    if (pieces.isEmpty())
        engine.SetPicture(capture.image);
    else
        engine.SetPieces(std::move(pieces));
}

QString ErrorText(const std::exception& e)
{
    if (const auto* ocr = dynamic_cast<const EOcrError*>(&e))
        return ocr->message();
    if (const auto* barcode = dynamic_cast<const EBarcodeError*>(&e))
        return barcode->message();
    return QString::fromLocal8Bit(e.what());
}

/// The course that text capture and barcode capture share: Read captures the area once and returns what it
/// read; the text goes into the variable named by field 1 after every reading. Without a reading it waits,
/// reading again every round, until something is read, the time-out (with the action's time-out choice) or
/// a stop or pause.
TWaitCheckResult CaptureIntoVariable(Player& player, TMacroAction* act, int& n, bool noWait,
                                     const TSearchTextResultProc& callback, const std::function<QString()>& read)
{
    if (AreaUsesFrontWindow(SearchAreaOf(*act)) && IsOwnAppFrontmost(*player.Services().windows)) {
        if (callback)
            callback(false, QString());
        n += 1;
        return TWaitCheckResult::wcrOwnWindow;
    }
    const QString name = act->GetFieldValueText(Field::Text);
    const auto readAndStore = [&] {
        const QString text = read();
        VariableStore().SetVariable(name, text, act);
        return text;
    };
    QString text = readAndStore();
    if (text.isEmpty() && noWait) {
        if (callback)
            callback(false, QString());
        n += 1;
        return TWaitCheckResult::wcrOK;
    }
    if (text.isEmpty()) {
        const Player::WaitEnd end = player.WaitForSearch(act, [&] {
            text = readAndStore();
            return !text.isEmpty();
        });
        if (end == Player::WaitEnd::Elapsed)
            return player.ApplyTimeoutChoice(act, n, TWaitCheckResult::wcrWndError);
    }
    if (!text.isEmpty())
        player.HideWaitHint();
    n += 1;
    if (callback)
        callback(!text.isEmpty(), text);
    return TWaitCheckResult::wcrOK;
}

int RoundDiv(int pixels, double scale)
{
    return int(roundHalfEven(double(pixels) / scale));
}

} // namespace

bool Player::FindTextOnScreen(TMacroAction* Act, QRect& R, QRect& SearchRect)
{
    const TFindPictureSource area = SearchAreaOf(*Act);
    TSearchAreaCapture capture = CaptureSearchArea(m_services, area, ActionRect(*Act));
    SearchRect = capture.rectPt;
    if (capture.image.isNull() || capture.image.width() < 2 || capture.image.height() < 2)
        return false;
    PrepareCapture(capture.image, *Act);
    TFOcr& engine = OcrEngine();
    SetOcrPicture(engine, capture, *m_services.windows);
    engine.Recognize();

    QList<TOcrRegion> regions;
    for (int i = 0; i < engine.RegionDetailCount(); ++i)
        regions.append(engine.GetRegionDetails(i));
    const bool regEx = (LoWord(Act->Param5()) & 0xFF) == 1;
    const std::optional<TOcrNeedle> needle =
        OcrNeedle(engine.Text(), regions, Act->GetFieldValueText(Field::Text), regEx);
    if (!needle)
        return false;

    QList<TOcrSymbol> symbols;
    for (int i = 0; i < engine.SymbolCount(); ++i)
        symbols.append(engine.GetSymbols(i));
    const double scale = capture.scale;
    // On the whole desktop a match on one of this program's windows is not what is looked for.
    const bool visible = Host().MainWindowVisible();
    const TOcrMatchFilter onOwnWindow = [&](int first, int) {
        if (area != TFindPictureSource::Desktop || !visible)
            return false;
        const QPoint at = symbols[first].Location.topLeft();
        const QPoint screen(int(std::trunc(at.x() / scale)) + SearchRect.left(),
                            int(std::trunc(at.y() / scale)) + SearchRect.top());
        return IsOwnWindowAtPoint(*m_services.windows, screen);
    };
    const int first = FindNeedleInSymbols(needle->Needle, symbols, onOwnWindow);
    if (first < 0)
        return false;
    QString letters = needle->Needle;
    letters.remove(u' ');
    const QRect a = symbols[first].Location;
    const QRect b = symbols[first + int(letters.size()) - 1].Location;
    const int left = RoundDiv(a.left(), scale), top = RoundDiv(a.top(), scale);
    const int right = RoundDiv(b.left() + b.width(), scale), bottom = RoundDiv(b.top() + b.height(), scale);
    R = QRect(left, top, right - left, bottom - top);
    LastOCRText = needle->Matched;
    return true;
}

TWaitCheckResult Player::ExecuteFindText(TMacroAction* Act, int& N, bool NoWait, const TSearchResultProc& ResultCallback)
{
    TWaitCheckResult result = TWaitCheckResult::wcrWndError;
    const TFindPictureSource area = SearchAreaOf(*Act);
    if (!NoWait && AreaUsesFrontWindow(area) && IsOwnAppFrontmost(*m_services.windows))
        return TWaitCheckResult::wcrOwnWindow;
    try {
        SetUpOcrEngine(OcrEngine(), *Act);
        QRect R, searchRect;
        bool found = FindTextOnScreen(Act, R, searchRect);
        if (!found && NoWait) {
            N = -1;
            if (ResultCallback)
                ResultCallback(false, QRect());
            return TWaitCheckResult::wcrTimeout;
        }
        if (!found) {
            const WaitEnd end = WaitForSearch(Act, [&] { return FindTextOnScreen(Act, R, searchRect); });
            found = end == WaitEnd::Done;
            if (end == WaitEnd::Elapsed)
                return ApplyTimeoutChoice(Act, N, TWaitCheckResult::wcrWndError);
            if (!found) {
                if (ResultCallback)
                    ResultCallback(false, QRect());
                // A pause is no failure: the action is played again when playback resumes.
                return Paused() ? TWaitCheckResult::wcrOK : result;
            }
        }
        result = TWaitCheckResult::wcrOK;
        HideWaitHint();
        R.translate(searchRect.topLeft());
        if (ResultCallback) {
            ResultCallback(true, R);
            return result;
        }
        QPoint point = R.topLeft();
        switch (LoWord(Act->Count())) {
        case 1: point = QPoint(R.left() + R.width() / 2, R.top() + R.height() / 2); break;
        case 3: point = QPoint(R.left() + R.width(), R.top()); break;
        case 4: point = QPoint(R.left(), R.top() + R.height()); break;
        case 5: point = QPoint(R.left() + R.width(), R.top() + R.height()); break;
        default: break;
        }
        if (LoWord(Act->Count()) >= 1 && LoWord(Act->Count()) <= 5) {
            MoveMouseToFoundPoint(point, false);
            const uint16_t clicks = HiWord(Act->Count());
            ClickAtPointer(clicks >> 8, clicks & 0xFF);
        }
        LastFoundPos = point;
        ExecuteSetVarSubActions(Act->TrueSubActions(), N, Act);
        N = ResolveTarget(Act, Field::TargetLabel, N);
    } catch (const std::exception& e) {
        Host().ShowErrorMessage(ErrorText(e));
    }
    return result;
}

QString Player::OcrCapture(TMacroAction* Act)
{
    TSearchAreaCapture capture = CaptureSearchArea(m_services, SearchAreaOf(*Act), ActionRect(*Act));
    if (capture.image.isNull())
        return {};
    PrepareCapture(capture.image, *Act);
    TFOcr& engine = OcrEngine();
    SetOcrPicture(engine, capture, *m_services.windows);
    engine.Recognize();
    return engine.Text().trimmed();
}

TWaitCheckResult Player::ExecuteGetText(TMacroAction* Act, int& N, bool NoWait,
                                        const TSearchTextResultProc& ResultCallback)
{
    try {
        bool engineReady = false;
        return CaptureIntoVariable(*this, Act, N, NoWait, ResultCallback, [&] {
            if (!engineReady) {
                SetUpOcrEngine(OcrEngine(), *Act);
                engineReady = true;
            }
            LastOCRText = OcrCapture(Act);
            return LastOCRText;
        });
    } catch (const std::exception& e) {
        Host().ShowErrorMessage(ErrorText(e));
        N = -1;
        return TWaitCheckResult::wcrInternalError;
    }
}

QString Player::ReadBarcodes(TMacroAction* Act)
{
    const TSearchAreaCapture capture = CaptureSearchArea(m_services, SearchAreaOf(*Act), ActionRect(*Act));
    if (capture.image.isNull())
        return {};
    TBarcodeDecoder decoder;
    return JoinBarcodeTexts(decoder.Decode(capture.image));
}

TWaitCheckResult Player::ExecuteGetBarcode(TMacroAction* Act, int& N, bool NoWait,
                                           const TSearchTextResultProc& ResultCallback)
{
    // A barcode library that is missing or of the wrong version ends the playback with its message.
    try {
        return CaptureIntoVariable(*this, Act, N, NoWait, ResultCallback, [&] { return ReadBarcodes(Act); });
    } catch (const std::exception& e) {
        Host().ShowErrorMessage(ErrorText(e));
        N = -1;
        return TWaitCheckResult::wcrInternalError;
    }
}

} // namespace qv
