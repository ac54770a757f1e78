#pragma once

#include "db/Connection.h"

// The question about an SSH server's unknown host key, asked in the program's message dialog on
// the UI thread; a worker thread that opens a connection waits for the answer.
db::Connection::HostKeyQuestion HostKeyQuestionInMessageDialog();
