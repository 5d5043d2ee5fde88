// Draws a saved picture from its file: read_image's bytes in a blob of the
// picture's type, shown through an object URL that is released when it is
// replaced or the block goes away. A new path drops a pending read.
import { useEffect, useState } from "react";

import { api } from "../../../../api";
import { bytesOf, pictureType } from "./picture";

export type SavedPicture = { status: "none" } | { status: "loading" } | { status: "ready"; url: string } | { status: "failed" };

type ReadImage = (path: string) => Promise<unknown>;

export function useSavedPicture(path: string | null, read: ReadImage = api.readImage): SavedPicture {
  const [state, setState] = useState<{ path: string | null; picture: SavedPicture }>({ path: null, picture: { status: "none" } });
  useEffect(() => {
    if (path === null) return;
    let live = true;
    let url: string | null = null;
    setState({ path, picture: { status: "loading" } });
    read(path).then(
      (answer) => {
        if (!live) return;
        try {
          url = URL.createObjectURL(new Blob([bytesOf(answer)], { type: pictureType(path) }));
          setState({ path, picture: { status: "ready", url } });
        } catch (error) {
          console.error("Image: read_image answered no picture", error);
          setState({ path, picture: { status: "failed" } });
        }
      },
      (error) => {
        if (!live) return;
        console.error("Image: read_image failed", error);
        setState({ path, picture: { status: "failed" } });
      },
    );
    return () => {
      live = false;
      if (url !== null) URL.revokeObjectURL(url);
    };
  }, [path, read]);
  if (path === null) return { status: "none" };
  // Until the effect has started the read of a new path, the old state is stale.
  return state.path === path ? state.picture : { status: "loading" };
}
