// SPDX-License-Identifier: GPL-3.0-or-later
// The editors' group box: a QGroupBox that paints what QGroupBox paints, but takes its frame from a picture
// kept for the process. A style draws a group box's frame from a picture of its own, scaled over the whole
// box: Fusion loads that picture at every paint and stretches it smoothly, which Qt's painter splits across
// its painting threads and waits for when the box is taller than about 96 pixels. The editors show the
// same boxes at the same sizes every time they open, so the frame is drawn once per look and size, into a
// transparent picture, and copied from there at every later paint; the title and the check box are drawn
// as the style draws them, over the frame. The pixels are the ones the style paints: a frame over nothing
// is the frame itself, and it is laid over the box's background as the style would lay it.
//
// A kept frame belongs to one style object and is told apart by everything the style reads to draw it: the
// box's size, state, direction, palette, font, title, check box and flatness, and the device pixel ratio.
// A style that replaces the application's style (a change of the look) draws frames of its own. The
// editors' style sheets style no group box, so a frame does not depend on the box's name. A painter that
// scales or turns the box (a grab into a scaled picture) gets the style's own painting. The frames kept
// take a few megabytes at most (the least recently used go first) and go with the application object.
//
// Main thread only.
#pragma once

#include <QGroupBox>

namespace qv {

class CachedFrameGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit CachedFrameGroupBox(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv
