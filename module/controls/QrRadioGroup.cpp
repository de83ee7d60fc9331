/*
 * Registers the group and its button class with the toolkit by name.
 */
#include "controls/QrRadioGroup.h"

TOOLKIT_REGISTER_CLASS(TQrGroupButton, "TQrGroupButton");
TOOLKIT_REGISTER_CLASS(TQrRadioGroup, "TQrRadioGroup");
