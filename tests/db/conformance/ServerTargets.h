#pragma once

#include "ConformanceTarget.h"

// The server targets, also reached through an SSH tunnel (SshTargets.cpp).
ConformanceTarget pgTarget();
ConformanceTarget mySqlTarget();
