# Login and the permission model (paths relative to src/app).
list(APPEND APP_SOURCES
  login/Permissions.cpp login/Permissions.h
  login/UserLogin.cpp login/UserLogin.h)
