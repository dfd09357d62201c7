list(APPEND COMPONENT_SOURCES
  datalibrary/DataObject.cpp datalibrary/DataObject.h
  datalibrary/FieldNames.cpp datalibrary/FieldNames.h
  datalibrary/BoundQuery.cpp datalibrary/BoundQuery.h
  datalibrary/TransactionScope.cpp datalibrary/TransactionScope.h
  datalibrary/ConnectionHolder.cpp datalibrary/ConnectionHolder.h
  datalibrary/Recordset.cpp datalibrary/Recordset.h)
