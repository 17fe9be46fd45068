#pragma once

// The eight data masks of QR Code: the condition under which each inverts a data module.

// Whether mask 0..7 inverts the module at (row, column).
bool MaskInverts(int mask, int row, int column);
