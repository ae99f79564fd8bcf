// The standard descriptors, held before a tool opens any file.
#pragma once

// Called first in a tool's main: a closed standard input, output or error
// gets a stand-in on which every use fails as it would on the closed one,
// so that no file opened later takes descriptor 0, 1 or 2 and receives the
// table or the messages meant for them. A closed standard output still
// fails the run when written; a closed standard error shows no message.
// Where even that cannot be done, the program ends, exit status 1.
void hold_standard_streams();
