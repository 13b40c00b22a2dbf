#pragma once
// The desktop program's answers to the core's hooks: the connection
// catalogue's validation warnings appear in the suite's warning box, and
// while the session waits for the server the mouse shows the wait cursor.
// Install once, after the application object exists.
void InstalarGanchosGUI();
