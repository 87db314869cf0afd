// What every dashboard of the window shares for the current link.
.pragma library

var compassQuestionDeclined = false
// The vehicle's whole parameter set is in the tables: a plan drawn from a
// half-downloaded set would list the wrong changes.
var parametersComplete = false
// The link state the flags above belong to.
var linkUp = false
