// The program's start-up, message loop and end, with the application object made.
#pragma once

// Always returns 0: a failure on the way is shown, not passed on as an exit status.
int MemocryptMain();
