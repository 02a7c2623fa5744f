// A capture record for tests: a small PNG directly in the Glimbra folder unless the test says otherwise.
import type { Capture } from "../library/types";

export function captureFixture(id: string, fields: Partial<Capture> = {}): Capture {
  return {
    id,
    path: `/home/me/Glimbra/${id}.png`,
    filename: `${id}.png`,
    format: "png",
    fileSize: 1000,
    capturedAt: 0,
    createdAt: 0,
    modifiedAt: 0,
    projectName: null,
    pixelWidth: 100,
    pixelHeight: 100,
    ...fields,
  };
}
