# The schema description and the builder that applies it (paths relative to src/data).
list(APPEND DATA_SOURCES
  schema/SqlNames.cpp schema/SqlNames.h
  schema/Schema.cpp schema/Schema.h
  schema/SchemaDescription.h schema/SchemaTables.cpp
  schema/SchemaCatalog.cpp schema/SchemaCatalog.h
  schema/SchemaBuilder.cpp schema/SchemaBuilder.h)
