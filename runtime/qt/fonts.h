#pragma once

#include <QFont>

#include "description/font_record.h"

namespace viewer {

// Sets the run time's default font and the faces that stand in for the ones
// the window descriptions ask for but this system lacks.  Safe to call again.
void install_fonts();

// The font a control asks for with its record, nullptr meaning the default font.
QFont make_font(const FontRecord* record);

}  // namespace viewer
