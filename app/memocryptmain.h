// The program's start-up, message loop and end, with the application object made.
#pragma once

// Returns 1 when the self-tests fail at start-up, after a box has said which; else 0:
// any other failure on the way is shown, not passed on as an exit status.
int MemocryptMain();
