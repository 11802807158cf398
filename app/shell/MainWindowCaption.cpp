// SPDX-License-Identifier: GPL-3.0-or-later
// The window caption, the captions of the About, record, play and stop items, the one-letter insert
// shortcuts and the hiding of superfluous separators in menus.
#include "app/MainWindow.h"

#include "app/list/ListCommands.h"
#include "app/update/Updates.h"
#include "app/settings/BuildInfo.h"
#include "app/shell/TrayEntry.h"
#include "app/shell/TrayIcon.h"
#include "model/ExShortcuts.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace qv {

namespace {

// Derives the window title and menu texts from the current state and sets up the letter shortcuts.
// CaptionText composes the title and UpdateCaption applies it. UpdateMenuCaptions rebuilds the
// item texts from stored base texts, so it can run repeatedly. FillShortcutLetters turns the table
// of ShortcutLetters into actions and installs the handler that triggers them, while
// UpdatePopupSeparators works on whatever menu it is given.
constexpr int kUpdateFoundText = 207;
constexpr int kAboutText = 418;

} // namespace

const std::array<std::pair<char, const char*>, 17>& TqvMainFMX::ShortcutLetters()
{
    // The letters must be lower case, because the key handler lowers the typed letter before
    // looking it up. The names are the ones EditCommand is asked for.
    static const std::array<std::pair<char, const char*>, 17> letters = {{
        {'c', "InsertClickAct"}, {'m', "InsertMoveAct"},      {'v', "InsertWheelAct"},
        {'k', "InsertKeyAct"},   {'t', "InsertCharsAct"},     {'h', "InsertHkAct"},
        {'f', "InsertFocusAct"}, {'g', "InsertGotoAct"},      {'l', "InsertRepeatAct"},
        {'w', "InsertSleepAct"}, {'e', "InsertRunAct"},       {'i', "InsertFindPicAct"},
        {'p', "InsertPixelAct"}, {'s', "InsertSmartClickAct"}, {'n', "InsertNotifAct"},
        {'b', "InsertSoundAct"}, {'o', "InsertOAITextAct"},
    }};
    return letters;
}

QString TqvMainFMX::GetBaseCaption() const
{
    return QString::fromUtf16(kAppTitle) + GetAppVersionStr(false);
}

QString TqvMainFMX::CaptionText() const
{
    QString caption = GetBaseCaption();
    if (fPortable)
        caption += QStringLiteral(" - Portable");
    if (m_updates->updateOldVer != 0 && m_updates->updateOldVer == Version)
        caption += QStringLiteral(" - ") + UiText(kUpdateFoundText);
    // Only the last suffix is cut off: "night.run.txt" shows as "night.run". The star for unsaved
    // changes follows directly, also when there is no file name.
    if (!fCurrentFileName.isEmpty())
        caption += QStringLiteral(" - %1").arg(QFileInfo(fCurrentFileName).completeBaseName());
    if (Modified())
        caption += QLatin1Char('*');
    return caption;
}

void TqvMainFMX::UpdateCaption()
{
    const QString caption = CaptionText();
    if (caption != windowTitle())
        setWindowTitle(caption);
}

void TqvMainFMX::UpdateMenuCaptions(bool CheckChange)
{
    QAction* about = findChild<QAction*>(QStringLiteral("AboutAct"));
    // Read before setText below, or the comparison at the end would find no change.
    const QString oldAbout = about != nullptr ? about->text() : QString();
    const QString aboutText = UiText(kAboutText) + QLatin1Char(' ') + GetBaseCaption();
    if (about != nullptr)
        about->setText(aboutText);

    // The record, play and stop items: their own text, then the hot key in brackets when one is set.
    const auto withKey = [this](const char* name, TExShortcut key) {
        auto* item = findChild<QAction*>(QLatin1String(name));
        if (item == nullptr)
            return;
        // CreateLayout stores baseText when it makes the tray items. Starting from it, not from
        // the current text, keeps a second call from adding another key in brackets.
        QString text = item->property("baseText").toString();
        if (key != 0)
            text += QStringLiteral(" [%1]").arg(ShortcutToText(key));
        item->setText(text);
    };
    withKey("RecItem", m_run->Hotkey(RunControl::THotkeyKind::Rec));
    withKey("PlayItem", m_run->Hotkey(RunControl::THotkeyKind::Play));
    withKey("StopItem", m_run->Hotkey(RunControl::THotkeyKind::Stop));

    // With CheckChange set, a new hot key alone does not refresh the popup; only a changed About
    // text does.
    if (m_tray != nullptr && (!CheckChange || oldAbout != aboutText))
        m_tray->icon().UpdatePopup();
}

void TqvMainFMX::FillShortcutLetters()
{
    m_keyActionList.clear();
    // Names without a command are skipped, so their letters do nothing.
    for (const auto& [letter, name] : ShortcutLetters())
        if (QAction* action = m_listCommands->EditCommand(QLatin1String(name)))
            m_keyActionList.insert(QChar(QLatin1Char(letter)), action);
    m_listCommands->KeyActionList = [this](const QString& letter) {
        if (letter.size() != 1)
            return;
        // The lookup happens at each key press, so a refilled list takes effect at once. An
        // unknown letter gives null.
        QAction* action = m_keyActionList.value(letter.front().toLower());
        if (action != nullptr && action->isEnabled())
            action->trigger();
    };
}

// Expects the items' own visibility to be set already. For A, separator, hidden B, separator, C,
// the first separator sees count 1 and shows, the second sees 0 and hides, leaving one line
// between A and C.
void TqvMainFMX::UpdatePopupSeparators(QMenu* Menu)
{
    if (Menu == nullptr)
        return;
    QAction* lastShown = nullptr;
    int count = 0;
    for (QAction* item : Menu->actions()) {
        if (item->isSeparator()) {
            item->setVisible(count > 0);
            if (count > 0)
                lastShown = item;
            // The count restarts per group, while lastShown outlives hidden separators: if C were
            // hidden too, the count would end at 0 and the first separator would be hidden after
            // the loop.
            count = 0;
        } else if (item->isVisible()) {
            ++count;
        }
    }
    // A separator shown needs a visible item after it too; one that leads the menu stays hidden.
    if (lastShown != nullptr && count == 0)
        lastShown->setVisible(false);
}

} // namespace qv
