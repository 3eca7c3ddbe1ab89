// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/appversion.h"

#include "platform/fileversion.h"

// The file version that the updater reads back from the program file.
ZARN_EMBED_FILE_VERSION(launcher::appversion);
