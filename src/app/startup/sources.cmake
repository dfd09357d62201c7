# Start-up: from the program's launch to the login window (paths relative to src/app).
list(APPEND APP_SOURCES
  startup/ProductConstants.h
  startup/ScreenLayout.cpp startup/ScreenLayout.h
  startup/DisplaySettings.cpp startup/DisplaySettings.h
  startup/NetworkInfo.cpp startup/NetworkInfo.h
  startup/SingleInstance.cpp startup/SingleInstance.h
  startup/ServerSession.cpp startup/ServerSession.h
  startup/WorkstationStore.cpp startup/WorkstationStore.h
  startup/StartupSequence.cpp startup/StartupSequence.h
  startup/SessionHeartbeat.cpp startup/SessionHeartbeat.h
  startup/LoginUsers.cpp startup/LoginUsers.h
  startup/frmAbout.cpp startup/frmAbout.h)
