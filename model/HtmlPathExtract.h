// SPDX-License-Identifier: GPL-3.0-or-later
// Pulls the text of elements out of an HTML page by a simple element path, in one forward pass over the text
// and without building a document tree. Used by the extract-from-web-site action on pages fetched with
// HttpGetText. Pure text routine; any thread.
//
// Path: steps of "/" (the next name matches children only) or "//" (descendants at any depth), each a name
// or "*", optionally followed by an attribute test "[@name='value']" (only elements whose attribute of that
// name holds exactly that value match; double quotes work too) and by "[n]" (only the n-th match of that step
// inside the current element, counted from 1; other text in brackets counts as 1). A path starting with a name starts as "//". Names are compared
// exactly, letter case included. An element's text is taken only when its start tag is followed by text and
// then directly by its own end tag; "&amp;", "&lt;", "&gt;", "&quot;" and "&apos;" are then replaced, in
// that order. Malformed markup never fails: an unmatched end tag closes everything, an unterminated tag is
// skipped, and a path that selects nothing gives the empty text.
#pragma once

#include <QString>
#include <QStringList>

namespace qv {

/// The chain of elements opened and not yet closed at the scanning position.
using THTMLPath = QStringList;

/// Without AllMatches: the text of the first selected element that has the plain-text shape (possibly
/// empty), else empty. With AllMatches: the non-empty texts of all selected elements in document order,
/// joined by Separator.
[[nodiscard]] QString ExtractHTMLByPath(const QString& HTML, const QString& Path, bool AllMatches,
                                        const QString& Separator);

/// The first part of Path that ExtractHTMLByPath reads otherwise than it is written (a step that is no
/// element name or "*", a bracket that is neither an attribute test nor a position from 1, text after the
/// brackets, an empty step such as a trailing "/"); empty when it reads every part as written. An empty
/// path has no problem here.
[[nodiscard]] QString HTMLPathProblem(const QString& Path);

} // namespace qv
