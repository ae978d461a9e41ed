import { useEffect, useState } from 'react';

import { filePreview, type FilePreview } from '../api/commands';
import { useLatest } from '../api/latest';
import { useTranslation } from '../i18n/TranslationProvider';
import { fileMetaLine, fileNameOf } from './flowModel';

export interface FileCardProps {
  filePath: string;
  // The flow holds a state for this path, so the back end will serve its preview.
  hasState: boolean;
  onPickAnother: () => void;
}

// The file in the flow: thumbnail, name, type and size, and a way to pick another.
export function FileCard({ filePath, hasState, onPickAnother }: FileCardProps) {
  const { translate: t } = useTranslation();
  const latest = useLatest();
  const [preview, setPreview] = useState<{ path: string; reply: FilePreview } | null>(null);

  useEffect(() => {
    if (!hasState) return;
    const token = latest.begin();
    filePreview(filePath).then(
      (reply) => {
        if (latest.isLatest(token)) setPreview({ path: filePath, reply });
      },
      () => {
        // no preview: the card stays without thumbnail and size
      },
    );
  }, [filePath, hasState, latest]);

  const name = fileNameOf(filePath);
  const shown = hasState && preview && preview.path === filePath ? preview.reply : null;
  return (
    <div className="file4">
      <div className="thumb4">{shown?.thumbnail ? <img src={shown.thumbnail} alt="" /> : null}</div>
      <div className="file4-body">
        <div className="fn" title={name}>
          {name}
        </div>
        <div className="fmeta">{fileMetaLine(name, shown)}</div>
      </div>
      <button type="button" className="btn4 sec" onClick={onPickAnother}>
        {t('workflow.differentFile')}
      </button>
    </div>
  );
}
