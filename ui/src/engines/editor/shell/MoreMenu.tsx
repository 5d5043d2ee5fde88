// The top bar's more menu: the find panel's switch, the versions kept
// before the agent's edits (to restore one), and the word and page counts.
import type { LexicalEditor } from "lexical";
import { MoreHorizontal } from "lucide-react";
import { useState } from "react";

import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../../../components/DropdownMenu";
import { RESTORE_HEADING, restoreItems, SnapshotStore, type RestoreItem } from "../assist";
import { $countPages, $countWords, countsText } from "./counts";

export interface MoreMenuProps {
  onFind: () => void;
  findActive: boolean;
  findHint: string;
  /** Counted when the menu opens, from the editor as it is then. */
  editor: LexicalEditor;
  documentId: string | null;
  onRestoreContent?: (json: string) => void;
}

interface Opened {
  restore: RestoreItem[];
  counts: string;
}

export function MoreMenu({ onFind, findActive, findHint, editor, documentId, onRestoreContent }: MoreMenuProps) {
  const [opened, setOpened] = useState<Opened | null>(null);
  const onOpenChange = (open: boolean) => {
    if (!open) return setOpened(null);
    const [words, pages] = editor.getEditorState().read(() => [$countWords(), $countPages()]);
    const restore = documentId && onRestoreContent ? restoreItems(SnapshotStore.list(documentId)) : [];
    setOpened({ restore, counts: countsText(words, pages) });
  };
  return (
    <DropdownMenu open={opened !== null} onOpenChange={onOpenChange} modal={false}>
      <DropdownMenuTrigger asChild>
        <button type="button" className="lumrae-iconbtn lumrae-more" aria-label="More options" title="More">
          <MoreHorizontal size={16} aria-hidden />
        </button>
      </DropdownMenuTrigger>
      <DropdownMenuContent className="lumrae-popup" aria-label="More options" aria-labelledby={undefined} align="end">
        <DropdownMenuItem className="lumrae-popup__item" onSelect={onFind}>
          <span>{findActive ? "Hide find" : "Find & replace"}</span>
          <kbd className="lumrae-kbd">{findHint}</kbd>
        </DropdownMenuItem>
        <DropdownMenuSeparator className="lumrae-popup__sep" />
        {opened && opened.restore.length > 0 && onRestoreContent && (
          <>
            <DropdownMenuLabel className="lumrae-menu-status">{RESTORE_HEADING}</DropdownMenuLabel>
            {opened.restore.map((item, i) => (
              <DropdownMenuItem key={`${i}:${item.text}`} className="lumrae-popup__item" title={item.tooltip} onSelect={() => onRestoreContent(item.json)}>
                {item.text}
              </DropdownMenuItem>
            ))}
            <DropdownMenuSeparator className="lumrae-popup__sep" />
          </>
        )}
        <DropdownMenuLabel className="lumrae-menu-status">
          {opened?.counts ?? ""}
        </DropdownMenuLabel>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
