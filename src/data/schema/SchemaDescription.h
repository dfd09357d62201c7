#pragma once

#include "data/schema/Schema.h"

// The tables and views of Vellumar, written out in SchemaTables.cpp.
namespace SchemaDescription {
QList<SchemaTable> tables();
QList<SchemaView> views();
}
