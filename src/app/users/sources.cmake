list(APPEND APP_SOURCES
  users/UserStore.cpp users/UserStore.h
  users/GeneratedPassword.cpp users/GeneratedPassword.h)
