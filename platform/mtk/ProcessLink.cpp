/*
 * Each function passes its arguments unchanged to the sys function of the same name, so renderer
 * code includes only this header.
 */
#include "platform/mtk/ProcessLink.h"

#include "platform/system/process/ProcessEnd.h"
#include "platform/system/process/UserLine.h"

namespace mtk {

void sayLine(std::string_view text) { sys::sayLine(text); }
void sayOnce(std::string_view key, std::string_view text) { sys::sayOnce(key, text); }
void endAbruptly(int status) { sys::endAbruptly(status); }

}  // namespace mtk
