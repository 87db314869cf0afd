// What every dashboard of the window shares for the current link.
.pragma library

// The operator answered the compass question (Yes or No) on this link: it
// is not asked again for this vehicle, whatever the vehicle did with a Yes.
var compassQuestionAnswered = false
// The vehicle's whole parameter set is in the tables: a plan drawn from a
// half-downloaded set would list the wrong changes.
var parametersComplete = false
// The link state the flags above belong to.
var linkUp = false
