// SPDX-License-Identifier: GPL-3.0-or-later
// The C interface over zxing-cpp that the barcode binding loads at run time. Its functions are exported
// with C linkage; everything else stays hidden.
