// The last flight's figures as the fly view showed them: a fly view made
// anew (the operator left it and came back) shows them again.
.pragma library

var shown = null
