// SPDX-License-Identifier: GPL-3.0-or-later
// Variable and parameter executors: set a variable from a source, save a variable, queue the parameter
// modifiers and expire them when the playback leaves their range.
#include "engine/play/Player.h"

#include "engine/play/ActionKindIds.h"
#include "model/DesktopUtils.h"
#include "model/ParamModifiers.h"
#include "model/StrParse.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace qv {

namespace {

/// Lines of a list modifier's list, cut at CR; a final CR ends the last line without starting another.
int listLineCount(QString list)
{
    // Only one final CR is dropped: "a\rb\r" becomes "a\rb", whose single CR gives 2 lines, while
    // "a\r\r" also gives 2 because its second line is empty. A lone CR leaves an empty string and
    // counts as 0.
    if (list.endsWith(u'\r'))
        list.chop(1);
    return list.isEmpty() ? 0 : int(list.count(u'\r')) + 1;
}

// Recurses into both branches of every action, so that modifiers nested at any depth start again
// from 1. The counters of other kinds of action are left as they are.
void resetCounters(MacroActionList& list)
{
    for (const auto& act : list) {
        if (IsParamModifierAction(act.get()))
            act->SetCount(1);
        resetCounters(act->TrueSubActions());
        resetCounters(act->FalseSubActions());
    }
}

} // namespace

// The result tells the caller whether the action was one of the kinds run here; null and every
// other kind give false and change nothing. Owner matters only to a set-variable action, Index
// only to a modifier.
bool Player::ExecuteProgrammingAction(TMacroAction* Act, int Index, TMacroAction* Owner)
{
    if (Act == nullptr)
        return false;
    if (Act->ActionType() == ak::SetVariable) {
        ExecuteSetVariable(Act, Owner);
        return true;
    }
    if (IsParamModifierAction(Act)) {
        ExecuteParamModifier(Act, Index);
        return true;
    }
    return false;
}

// Draws the modifier's random value or line now and stores it in the action itself, then queues
// the action. ExpirePendingModifiers takes it out of the queue again.
void Player::ExecuteParamModifier(TMacroAction* Act, int Index)
{
    platform::IRandom& random = *m_services.random;
    switch (Act->ActionType()) {
    case ak::RandomizeParam: {
        // 64-bit range: bounds far apart must not overflow.
        const int64_t lo = std::min<int64_t>(Act->Param1(), Act->Param2());
        // The bounds may be given in either order. With 5 and 3, lo is 3, hi is 5 and the
        // generator gets 3, the number of values from 3 to 5 with both ends included.
        const int64_t hi = std::max<int64_t>(Act->Param1(), Act->Param2());
        Act->SetParam3(int32_t(lo + random.below(hi - lo + 1)));
        break;
    }
    case ak::ParamFromList:
    case ak::VariableFromList: {
        QString list;
        if (Act->Param4() == 1) {
            // The model reads the list file from fExecValue; keep the resolved path there so that the lines
            // counted here are the lines it reads.
            Act->SetExecValue(ResolveActionPath(Act->GetFieldValueText(Field::Text).trimmed(), Act));
            list = ListWithCarriageReturns(ReadTextFile(Act->ExecValue()));
        } else {
            Act->SetExecValue(Act->GetFieldValueText(Field::Text));
            list = Act->Text();
        }
        const int lines = listLineCount(list);
        // Both counts start as the whole list; only LastLinesCount is lowered below, after a
        // random line has been chosen, since it depends on the counter. With 5 lines and the
        // counter at 2 it ends as 3, while LastTotalLinesCount stays 5.
        LastLinesCount = lines;
        LastTotalLinesCount = lines;
        if (Act->Param3() == 2 && lines > 0) // random line; an empty list keeps the counter
            Act->SetCount(int32_t(1 + random.below(lines)));
        LastLinesCount -= Act->Count();
        break;
    }
    default:
        break;
    }
    // The tag records where the modifier was queued; ExpirePendingModifiers resolves the target
    // label from that index, so it must be set for each run.
    Act->SetTag(Index);
    PendingModifiers().Add(Act);
    ExecuteSetVarSubActions(Act->TrueSubActions(), Index, Act);
}

// Param1 selects the source, and the value ends up either as text or as image bytes, with the
// binary flag choosing the store call. A source without a case here stores empty text.
void Player::ExecuteSetVariable(TMacroAction* Act, TMacroAction* Owner)
{
    QString text;
    QByteArray bytes;
    bool binary = false;
    switch (Act->Param1()) {
    case vsManualInput:
        text = Act->GetFieldValueText(Field::Value);
        break;
    case vsClipboard: {
        platform::IClipboard& clipboard = *m_services.clipboard;
        // Text wins when the clipboard offers both text and an image. With neither, the variable
        // is set to empty text.
        if (const std::optional<QString> clip = clipboard.text()) {
            text = *clip;
        } else if (const QImage image = clipboard.image(); !image.isNull()) {
            bytes = BitmapToPngBytes(image);
            binary = true;
        }
        break;
    }
    case vsFile: {
        const QString file = Act->GetFieldValueText(Field::Parameters);
        // suffix() returns the extension without its dot, so the dot is put back for the check.
        if (IsImageExtension(QLatin1Char('.') + QFileInfo(file).suffix())) {
            bytes = ImageFileToPngBytes(file);
            binary = true;
        } else {
            text = ReadTextFile(file);
        }
        break;
    }
    case vsLastOCRMatch:
        text = LastOCRText;
        break;
    case vsDate:
        text = QLocale().toString(m_services.clock->now().date(), QLocale::ShortFormat);
        break;
    case vsDateTime:
        text = QLocale().toString(m_services.clock->now(), QLocale::ShortFormat);
        break;
    case vsLastLinesCount:
        text = QString::number(LastLinesCount);
        break;
    case vsLastFoundX:
        text = QString::number(LastFoundPos.x());
        break;
    case vsLastFoundY:
        text = QString::number(LastFoundPos.y());
        break;
    default:
        break;
    }
    // A set-variable action nested in another action is stored under that owner; one run on its
    // own is its own setter.
    TMacroAction* setter = Owner != nullptr ? Owner : Act;
    const QString name = Act->GetFieldValueText(Field::Text);
    if (binary) {
        // An image that yields no bytes leaves the variable with its previous value, whereas empty
        // text is stored and replaces it.
        if (!bytes.isEmpty())
            VariableStore().SetVariableBytes(name, bytes, setter);
    } else {
        VariableStore().SetVariable(name, text, setter);
    }
}

// Runs just the set-variable entries, in list order, with Owner as their setter. Entries of other
// kinds are skipped; ApplyFieldBindings is the counterpart that handles modifiers.
void Player::ExecuteSetVarSubActions(MacroActionList& List, int Index, TMacroAction* Owner)
{
    (void)Index;
    for (const auto& item : List) {
        if (item->ActionType() == ak::SetVariable)
            ExecuteSetVariable(item.get(), Owner);
    }
}

// Leaves set-variable entries out, so of the rest only parameter modifiers have an effect, because
// ExecuteProgrammingAction ignores other kinds.
void Player::ApplyFieldBindings(MacroActionList& List, int Index)
{
    for (const auto& item : List) {
        if (item->ActionType() != ak::SetVariable)
            ExecuteProgrammingAction(item.get(), Index, nullptr);
    }
}

void Player::ExpirePendingModifiers(int NextIndex, TMacroFile* Doc)
{
    TPendingModifiers& pending = PendingModifiers();
    // Walks backwards because Delete shifts the later entries down; the indices still to be
    // visited stay valid.
    for (int i = pending.Count() - 1; i >= 0; --i) {
        TMacroAction* m = pending.Items(i);
        // Modifiers queued by another document stay pending, and a null Doc expires nothing.
        if (Doc == nullptr || m->ParentFile() != Doc)
            continue;
        // The label's own action is still within the range: with the label at 7, a NextIndex of 7
        // keeps the modifier and 8 expires it.
        if (Doc->FindActionWithLabelEx(m->TargetLabel(), m->Tag()) < NextIndex) {
            // The counter moves on at expiry, not when the modifier is queued, so leaving the
            // range is what advances it.
            m->SetCount(m->Count() + 1);
            pending.Delete(i);
        }
    }
}

void Player::ResetModifierCounters(TMacroFile* Doc)
{
    if (Doc != nullptr)
        resetCounters(Doc->ActionList());
}

// Fetches the value first, as image bytes or UTF-8 text, then sends it to the clipboard or to a
// file. An unknown variable returns before either is touched.
void Player::SaveVariableToFile(TMacroAction* Act)
{
    const TVariableStore& store = VariableStore();
    const QString name = Act->GetFieldValueText(Field::TargetLabel);
    QByteArray data;
    bool binary = false;
    // The binary value is looked up first, and the flag then decides both the clipboard format and
    // the default extension.
    if (store.HasBinaryValue(name)) {
        data = store.GetVariableBytes(name);
        binary = true;
    } else if (store.VarValues().count(name) != 0) {
        data = store.GetVariable(name).toUtf8();
    } else {
        return;
    }

    if (Act->Param1() == 1) {
        if (binary)
            m_services.clipboard->setImage(QImage::fromData(data));
        else
            m_services.clipboard->setText(QString::fromUtf8(data));
        return;
    }

    QString file = Act->GetFieldValueText(Field::Text);
    if (file.isEmpty())
        return;
    // The buffer reads data in place without copying it, so data must stay alive and unchanged
    // while the buffer is in use.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Only a name without an extension gets one, detected from the content, with .png or .txt
    // passed along according to the kind of value.
    if (QFileInfo(file).suffix().isEmpty())
        file += DetectFileExtension(buffer, binary ? QStringLiteral(".png") : QStringLiteral(".txt"));
    if (LoWord(Act->Param2()) == 1) {
        AppendToFile(buffer, file);
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target on commit. If opening fails or
    // the write comes up short, commit is not reached and an existing file keeps its content.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && out.write(data) == data.size())
        out.commit();
}

} // namespace qv
