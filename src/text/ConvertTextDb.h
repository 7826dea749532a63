#pragma once

// The conversion tool (off unless the application's text-conversion switch is on): every legacy text file
// (extension "txt") in a "languages" folder of the loader becomes a localisation XML file beside it, and a
// file whose name contains "dialogues" also a dialogue file; the legacy file is then deleted.

class CDirLoader;

// Returns the number of files converted. A legacy file is deleted only when its new files are whole: each is
// written to a temporary file created new beside its target, read back (the XML through LoadXml, giving the
// same texts under the same ids and the same comments, compared text by text) and then renamed over the
// target. A file that does not read cleanly, holds a character XML cannot hold, or whose output does not
// read back the same is left as it is, with no new file beside it, and logged: each reason as
// "ConvertTextDb error: <reason>", then "ConvertTextDb error: File <path> was not converted".
int ConvertTextDb(CDirLoader& loader);
