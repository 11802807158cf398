// SPDX-License-Identifier: GPL-3.0-or-later
// Translation of whole widget trees by text number. Every widget, action or menu that shows a translated text
// carries its text number in the integer dynamic property "tag" (see SetTag); 0 or a negative number (and the
// translator's NoTransTag) keeps the design-time text. A number missing from the table gives the empty text.
// Main thread only.
#pragma once

class QAction;
class QObject;

namespace qv {

class TTranslator;

/// Name of the dynamic property that holds a component's text number.
inline constexpr char kTagProperty[] = "tag";

/// Sets / reads the text number of a component (0 when none was set).
void SetTag(QObject* component, int tag);
[[nodiscard]] int Tag(const QObject* component);

/// Translates `Target` (a window or any widget) and every object below it, in creation order:
/// - a window (not negative, not NoTransTag, not excluded) gets GetCaption(tag) as its title;
/// - a widget whose tag text holds "{HINT}" gets the hint text as its tool tip;
/// - actions and menus get GetCaption(tag) as their text, unless their top-most menu is excluded;
/// - line edits, labels, group boxes, check boxes, radio buttons and buttons get GetCaption(tag) as text;
/// - list widgets and combo boxes: item i gets GetCaption(tag + i); table widgets: column header i likewise;
///   tree widgets: every item gets GetCaption(tag + its index among its siblings);
/// - file dialogs get it as title; an image (a label showing a picture) as tool tip; a slider gets
///   GetCaption(tag) as tool tip when its hint text is empty.
/// Other objects are left alone. Does nothing without a target or without a current language.
void Translate(const TTranslator& translator, QObject* Target);
/// Translate with the process-wide translator.
void Translate(QObject* Target);

/// With the action's tag as number: without "{HINT}" the action's text becomes the decoded text; with it, the
/// text becomes the part before the marker and the tool tip the text of the number after it.
void TranslateAction(const TTranslator& translator, QAction* Action);
void TranslateAction(QAction* Action);

} // namespace qv
