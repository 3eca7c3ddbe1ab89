// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the platform library non-empty while its modules land.
