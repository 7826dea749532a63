#pragma once

// The conversion tool (off unless the application's text-conversion switch is on): every legacy text file
// (extension "txt") in a "languages" folder of the loader becomes a localisation XML file beside it, and a
// file whose name contains "dialogues" also a dialogue file; the legacy file is then deleted.

class CDirLoader;

// Returns the number of files converted. A file that does not read cleanly is left as it is and logged
// ("ConvertTextDb error: File <path> was not converted"). The source is deleted only after every new file
// has been written through a temporary file and read back unchanged, so a failed write never loses it.
int ConvertTextDb(CDirLoader& loader);
