#pragma once

// How a tree loader writes the branch it loads.
struct TreeLoadOptions {
    bool deleteOld = false; // the old branch is deleted before the new one is written
    bool visible = false;   // flags of the branch's own top row; the rows below it are
    bool expanded = false;  // invisible and collapsed
};
