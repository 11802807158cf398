// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures for the picture-search tests, drawn by code: random haystacks and a rendered window-like picture.
#pragma once

#include <QImage>
#include <QRandomGenerator>

namespace qv::test {

/// A width × height ARGB32 picture of `colours` random colours (alpha 0xFF), each channel then moved by up
/// to ±jitter, so tolerant searches meet differences near their limits.
QImage randomPicture(QRandomGenerator& rng, int width, int height, int colours, int jitter);

/// Each channel of each pixel moved by a random amount in -amount..amount (clamped), alpha kept.
QImage addNoise(const QImage& picture, QRandomGenerator& rng, int amount);

/// A window-like picture: title bar, buttons with captions, a list, a text field, icons. `shift` moves the
/// whole content by that many pixels.
QImage renderUiPicture(int width, int height, QPoint shift = {});

} // namespace qv::test
